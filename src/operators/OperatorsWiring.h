#pragma once
class TFrmMain;
// "操作员及权限设置" opens the operators window, "在线用户管理" the list of
// connected operators.
void WireOperators(TFrmMain* main);
