#pragma once
class TFrmMain;
// The main window's message button opens the platform; its once-a-minute
// count also raises the notice of a new message; reading, deleting and
// sending in the platform refresh the count at once.
void WireMessagePlatform(TFrmMain* main);
