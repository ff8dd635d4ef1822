<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en_US">
    <context>
        <name>AboutDlg</name>
        <message>
            <source>About Parvex</source>
            <translation>关于 Parvex</translation>
        </message>
        <message>
            <source>&lt;html&gt;&lt;head&gt;&lt;meta name="qrichtext" content="1" /&gt;&lt;style type="text/css"&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=" font-family:'MS Shell Dlg'; font-size:8.25pt; font-weight:400; font-style:normal; text-decoration:none;"&gt;
&lt;p style=" margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;"&gt;&lt;span style=" font-size:12pt; font-weight:600;"&gt;Tokkel List Program&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head&gt;&lt;meta name="qrichtext" content="1" /&gt;&lt;style type="text/css"&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=" font-family:'MS Shell Dlg'; font-size:8.25pt; font-weight:400; font-style:normal; text-decoration:none;"&gt;
&lt;p style=" margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;"&gt;&lt;span style=" font-size:12pt; font-weight:600;"&gt;Tokkel 列表程序&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>确定</translation>
        </message>
    </context>
    <context>
        <name>FrmAbout</name>
        <message>
            <source>for Linux</source>
            <translation>Linux 版</translation>
        </message>
    </context>
    <context>
        <name>FrmMain</name>
        <message>
            <source>Parvex</source>
            <translation>Parvex</translation>
        </message>
        <message>
            <source>Contents</source>
            <translation>内容</translation>
        </message>
        <message>
            <source>-</source>
            <translation>-</translation>
        </message>
        <message>
            <source>Serial:</source>
            <translation>序列号:</translation>
        </message>
        <message>
            <source>1</source>
            <translation>1</translation>
        </message>
        <message>
            <source>2</source>
            <translation>2</translation>
        </message>
        <message>
            <source>3</source>
            <translation>3</translation>
        </message>
        <message>
            <source>4</source>
            <translation>4</translation>
        </message>
        <message>
            <source>&lt;html&gt;&lt;head&gt;&lt;meta name="qrichtext" content="1" /&gt;&lt;style type="text/css"&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=" font-family:'MS Shell Dlg'; font-size:8.25pt; font-weight:400; font-style:normal; text-decoration:none;"&gt;
&lt;p style=" margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;"&gt;Display local and remote TOKKELes&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head&gt;&lt;meta name="qrichtext" content="1" /&gt;&lt;style type="text/css"&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=" font-family:'MS Shell Dlg'; font-size:8.25pt; font-weight:400; font-style:normal; text-decoration:none;"&gt;
&lt;p style=" margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;"&gt;显示本地和远程 TOKKELes&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>&amp;File</source>
            <translation>文件(&amp;F)</translation>
        </message>
        <message>
            <source>&amp;Help</source>
            <translation>帮助(&amp;H)</translation>
        </message>
        <message>
            <source>Read TOKKELes</source>
            <translation>读取 TOKKELes</translation>
        </message>
        <message>
            <source>Find Selvane Server</source>
            <translation>查找 Selvane 服务器</translation>
        </message>
        <message>
            <source>Properties</source>
            <translation>属性</translation>
        </message>
        <message>
            <source>Preferences...</source>
            <translation>首选项...</translation>
        </message>
        <message>
            <source>Exit</source>
            <translation>退出</translation>
        </message>
        <message>
            <source>About</source>
            <translation>关于</translation>
        </message>
        <message>
            <source>Ctrl+R</source>
            <translation>Ctrl+R</translation>
        </message>
    </context>
    <context>
        <name>ServerProperties</name>
        <message>
            <source>Selvane Server Properties</source>
            <translation>Selvane 服务器属性</translation>
        </message>
        <message>
            <source>Name of Server Computer:</source>
            <translation>服务器计算机名称:</translation>
        </message>
        <message>
            <source>Server Name</source>
            <translation>服务器名称</translation>
        </message>
        <message>
            <source>Adress of Server Computer:</source>
            <translation>服务器计算机地址:</translation>
        </message>
        <message>
            <source>ServerAdress</source>
            <translation>服务器地址</translation>
        </message>
        <message>
            <source>Version of Selvane Driver:</source>
            <translation>Selvane 驱动程序版本:</translation>
        </message>
        <message>
            <source>Driver Version</source>
            <translation>驱动程序版本</translation>
        </message>
        <message>
            <source>Version of Selvane Server:</source>
            <translation>Selvane 服务器版本:</translation>
        </message>
        <message>
            <source>Server Version</source>
            <translation>服务器版本</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>确定</translation>
        </message>
    </context>
</TS>
