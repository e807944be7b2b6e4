-- 武术比赛管理系统 数据库创建脚本
-- 表字符集为 latin1，文本列保存 GBK 字节；连接时使用 latin1 客户端字符集。

/*!40101 SET NAMES latin1 */;

CREATE TABLE IF NOT EXISTS `kf_dai_biao_dui` (
  `DBDID` varchar(4) NOT NULL,
  `DBDName` varchar(100) NOT NULL DEFAULT '',
  `LingDuiName` varchar(30) DEFAULT NULL,
  `LingDuiSex` varchar(4) DEFAULT NULL,
  `LingDuiPhone` varchar(50) DEFAULT NULL,
  `JiaoLianName` varchar(30) DEFAULT NULL,
  `JiaoLianSex` varchar(4) DEFAULT NULL,
  PRIMARY KEY (`DBDID`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE IF NOT EXISTS `kf_yun_dong_yuan` (
  `YDYID` varchar(6) NOT NULL,
  `YDYName` varchar(40) NOT NULL DEFAULT '',
  `YDYSex` varchar(4) DEFAULT NULL,
  `YDYBirthDay` date DEFAULT NULL,
  `DBDID` varchar(4) DEFAULT NULL,
  `idcard` varchar(20) DEFAULT NULL,
  `Memo` varchar(255) DEFAULT NULL,
  `phone` varchar(50) DEFAULT NULL,
  `memberid` varchar(30) DEFAULT NULL,
  `address` varchar(200) DEFAULT NULL,
  `Photograph` mediumblob DEFAULT NULL,
  PRIMARY KEY (`YDYID`),
  KEY `DBDID` (`DBDID`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE IF NOT EXISTS `kf_bi_sai_xiang_mu` (
  `XMID` varchar(10) NOT NULL,
  `XMName` varchar(100) NOT NULL DEFAULT '',
  `ClassificationCode` char(10) NOT NULL DEFAULT '0000000000',
  PRIMARY KEY (`XMID`),
  KEY `ClassificationCode` (`ClassificationCode`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

-- Tree tables: the code must stay the first column and the name the second.
CREATE TABLE IF NOT EXISTS `xmfl` (
  `ClassificationCode` char(10) NOT NULL,
  `ClassificationName` varchar(100) NOT NULL DEFAULT '',
  PRIMARY KEY (`ClassificationCode`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE IF NOT EXISTS `kf_zhu_bie` (
  `ZID` char(10) NOT NULL,
  `ZName` varchar(100) NOT NULL DEFAULT '',
  PRIMARY KEY (`ZID`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE IF NOT EXISTS `kf_zhu_bie_tt` (
  `ZID` char(10) NOT NULL,
  `ZName` varchar(100) NOT NULL DEFAULT '',
  PRIMARY KEY (`ZID`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE IF NOT EXISTS `kf_tuan_ti` (
  `TTID` varchar(4) NOT NULL,
  `TTName` varchar(100) NOT NULL DEFAULT '',
  `DBDID` varchar(4) DEFAULT NULL,
  PRIMARY KEY (`TTID`),
  KEY `DBDID` (`DBDID`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE IF NOT EXISTS `kf_tuan_ti_ren_yuan` (
  `TTID` varchar(4) NOT NULL,
  `YDYID` varchar(6) NOT NULL,
  PRIMARY KEY (`TTID`,`YDYID`),
  KEY `YDYID` (`YDYID`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE IF NOT EXISTS `kf_ge_ren_bi_sai` (
  `YDYID` varchar(6) NOT NULL,
  `XMID` varchar(10) NOT NULL,
  `ZID` char(10) DEFAULT NULL,
  `s1` varchar(10) DEFAULT NULL,
  `s2` varchar(10) DEFAULT NULL,
  `s3` varchar(10) DEFAULT NULL,
  `s4` varchar(10) DEFAULT NULL,
  `s5` varchar(10) DEFAULT NULL,
  `s6` varchar(10) DEFAULT NULL,
  `s7` varchar(10) DEFAULT NULL,
  `s8` varchar(10) DEFAULT NULL,
  `s9` varchar(10) DEFAULT NULL,
  `s` varchar(10) DEFAULT NULL,
  `Score` varchar(10) DEFAULT NULL,
  `place` varchar(20) DEFAULT NULL,
  `memo` varchar(200) DEFAULT NULL,
  PRIMARY KEY (`YDYID`,`XMID`),
  KEY `XMID` (`XMID`),
  KEY `ZID` (`ZID`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE IF NOT EXISTS `kf_tuan_ti_bi_sai` (
  `TTID` varchar(4) NOT NULL,
  `XMID` varchar(10) NOT NULL,
  `ZID` char(10) DEFAULT NULL,
  `s1` varchar(10) DEFAULT NULL,
  `s2` varchar(10) DEFAULT NULL,
  `s3` varchar(10) DEFAULT NULL,
  `s4` varchar(10) DEFAULT NULL,
  `s5` varchar(10) DEFAULT NULL,
  `s6` varchar(10) DEFAULT NULL,
  `s7` varchar(10) DEFAULT NULL,
  `s8` varchar(10) DEFAULT NULL,
  `s9` varchar(10) DEFAULT NULL,
  `s` varchar(10) DEFAULT NULL,
  `Score` varchar(10) DEFAULT NULL,
  `place` varchar(20) DEFAULT NULL,
  `memo` varchar(200) DEFAULT NULL,
  PRIMARY KEY (`TTID`,`XMID`),
  KEY `XMID` (`XMID`),
  KEY `ZID` (`ZID`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE IF NOT EXISTS `user` (
  `ID` int(11) NOT NULL AUTO_INCREMENT,
  `UserName` varchar(50) NOT NULL DEFAULT '',
  `PassWord` varchar(50) NOT NULL DEFAULT '',
  `UserManagement` tinyint(1) NOT NULL DEFAULT 0,
  `SystemSetup` tinyint(1) NOT NULL DEFAULT 0,
  `CannotPrint` tinyint(1) NOT NULL DEFAULT 0,
  `NoImporting` tinyint(1) NOT NULL DEFAULT 0,
  `NoExporting` tinyint(1) NOT NULL DEFAULT 0,
  `zhu` tinyint(1) NOT NULL DEFAULT 0,
  `bsxm` tinyint(1) NOT NULL DEFAULT 0,
  `dbd` tinyint(1) NOT NULL DEFAULT 0,
  `ydy` tinyint(1) NOT NULL DEFAULT 0,
  `tuan` tinyint(1) NOT NULL DEFAULT 0,
  `tuanyuan` tinyint(1) NOT NULL DEFAULT 0,
  `grbs` tinyint(1) NOT NULL DEFAULT 0,
  `ttbs` tinyint(1) NOT NULL DEFAULT 0,
  `NoReportDesign` tinyint(1) NOT NULL DEFAULT 0,
  `login` tinyint(1) NOT NULL DEFAULT 0,
  `LoginDateTime` datetime DEFAULT NULL,
  `Version` varchar(20) DEFAULT NULL,
  PRIMARY KEY (`ID`),
  UNIQUE KEY `UserName` (`UserName`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE IF NOT EXISTS `inbox` (
  `ID` int(11) NOT NULL AUTO_INCREMENT,
  `OwnerID` int(11) NOT NULL DEFAULT 0,
  `SenderID` int(11) NOT NULL DEFAULT 0,
  `title` varchar(200) NOT NULL DEFAULT '',
  `datetime` datetime DEFAULT NULL,
  `read` tinyint(1) NOT NULL DEFAULT 0,
  `body` text DEFAULT NULL,
  PRIMARY KEY (`ID`),
  KEY `OwnerID` (`OwnerID`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE IF NOT EXISTS `outbox` (
  `ID` int(11) NOT NULL AUTO_INCREMENT,
  `OwnerID` int(11) NOT NULL DEFAULT 0,
  `ReceiverID` int(11) NOT NULL DEFAULT 0,
  `title` varchar(200) NOT NULL DEFAULT '',
  `datetime` datetime DEFAULT NULL,
  `body` text DEFAULT NULL,
  PRIMARY KEY (`ID`),
  KEY `OwnerID` (`OwnerID`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

-- The attachment tables have a hidden key of their own: servers that require a
-- primary key (Galera clusters) accept them, while `select *` and inserts
-- without a column list see the columns they always saw.
CREATE TABLE IF NOT EXISTS `attachments_inbox` (
  `AttachmentKey` binary(16) NOT NULL INVISIBLE DEFAULT (unhex(replace(uuid(),'-',''))),
  `ID` int(11) NOT NULL,
  `FileName` varchar(255) NOT NULL DEFAULT '',
  `FileBody` longblob DEFAULT NULL,
  PRIMARY KEY (`AttachmentKey`),
  KEY `ID` (`ID`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE IF NOT EXISTS `attachments_outbox` (
  `AttachmentKey` binary(16) NOT NULL INVISIBLE DEFAULT (unhex(replace(uuid(),'-',''))),
  `ID` int(11) NOT NULL,
  `FileName` varchar(255) NOT NULL DEFAULT '',
  `FileBody` longblob DEFAULT NULL,
  PRIMARY KEY (`AttachmentKey`),
  KEY `ID` (`ID`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

-- Starting rows: the three tree roots, the level-1 classes 03 and 04 that hold the
-- collective events, and the operator Administrator (password: admin).
INSERT IGNORE INTO `xmfl` (`ClassificationCode`,`ClassificationName`) VALUES
  ('0000000000','比赛项目分类'),
  ('0300000000','集体项目'),
  ('0400000000','对练项目');
INSERT IGNORE INTO `kf_zhu_bie` (`ZID`,`ZName`) VALUES ('0000000000','个人项目组别');
INSERT IGNORE INTO `kf_zhu_bie_tt` (`ZID`,`ZName`) VALUES ('0000000000','集体项目组别');
INSERT IGNORE INTO `user` (`UserName`,`PassWord`,`UserManagement`,`SystemSetup`,`CannotPrint`,`NoImporting`,`NoExporting`,`zhu`,`bsxm`,`dbd`,`ydy`,`tuan`,`tuanyuan`,`grbs`,`ttbs`,`NoReportDesign`) VALUES
  ('Administrator','admin',1,1,0,0,0,1,1,1,1,1,1,1,1,0);
