<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="en_US">
    <context>
        <name>AboutDlg</name>
        <message>
            <source>About Parvex</source>
            <translation>Acerca de Parvex</translation>
        </message>
        <message>
            <source>&lt;html&gt;&lt;head&gt;&lt;meta name="qrichtext" content="1" /&gt;&lt;style type="text/css"&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=" font-family:'MS Shell Dlg'; font-size:8.25pt; font-weight:400; font-style:normal; text-decoration:none;"&gt;
&lt;p style=" margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;"&gt;&lt;span style=" font-size:12pt; font-weight:600;"&gt;Tokkel List Program&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head&gt;&lt;meta name="qrichtext" content="1" /&gt;&lt;style type="text/css"&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=" font-family:'MS Shell Dlg'; font-size:8.25pt; font-weight:400; font-style:normal; text-decoration:none;"&gt;
&lt;p style=" margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;"&gt;&lt;span style=" font-size:12pt; font-weight:600;"&gt;Programa de lista Tokkel&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>Aceptar</translation>
        </message>
    </context>
    <context>
        <name>FrmAbout</name>
        <message>
            <source>for Linux</source>
            <translation>para Linux</translation>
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
            <translation>Contenido</translation>
        </message>
        <message>
            <source>-</source>
            <translation>-</translation>
        </message>
        <message>
            <source>Serial:</source>
            <translation>Serie:</translation>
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
&lt;p style=" margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;"&gt;Mostrar TOKKELes locales y remotos&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>&amp;File</source>
            <translation>&amp;Archivo</translation>
        </message>
        <message>
            <source>&amp;Help</source>
            <translation>Ay&amp;uda</translation>
        </message>
        <message>
            <source>Read TOKKELes</source>
            <translation>Leer TOKKELes</translation>
        </message>
        <message>
            <source>Find Selvane Server</source>
            <translation>Buscar servidor Selvane</translation>
        </message>
        <message>
            <source>Properties</source>
            <translation>Propiedades</translation>
        </message>
        <message>
            <source>Preferences...</source>
            <translation>Preferencias...</translation>
        </message>
        <message>
            <source>Exit</source>
            <translation>Salir</translation>
        </message>
        <message>
            <source>About</source>
            <translation>Acerca de</translation>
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
            <translation>Propiedades del servidor Selvane</translation>
        </message>
        <message>
            <source>Name of Server Computer:</source>
            <translation>Nombre del equipo servidor:</translation>
        </message>
        <message>
            <source>Server Name</source>
            <translation>Nombre del servidor</translation>
        </message>
        <message>
            <source>Adress of Server Computer:</source>
            <translation>Dirección del equipo servidor:</translation>
        </message>
        <message>
            <source>ServerAdress</source>
            <translation>Dirección del servidor</translation>
        </message>
        <message>
            <source>Version of Selvane Driver:</source>
            <translation>Versión del controlador Selvane:</translation>
        </message>
        <message>
            <source>Driver Version</source>
            <translation>Versión del controlador</translation>
        </message>
        <message>
            <source>Version of Selvane Server:</source>
            <translation>Versión del servidor Selvane:</translation>
        </message>
        <message>
            <source>Server Version</source>
            <translation>Versión del servidor</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>Aceptar</translation>
        </message>
    </context>
</TS>
