<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en_US">
    <context>
        <name>AboutDlg</name>
        <message>
            <source>About Parvex</source>
            <translation>À propos de Parvex</translation>
        </message>
        <message>
            <source>&lt;html&gt;&lt;head&gt;&lt;meta name="qrichtext" content="1" /&gt;&lt;style type="text/css"&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=" font-family:'MS Shell Dlg'; font-size:8.25pt; font-weight:400; font-style:normal; text-decoration:none;"&gt;
&lt;p style=" margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;"&gt;&lt;span style=" font-size:12pt; font-weight:600;"&gt;Tokkel List Program&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head&gt;&lt;meta name="qrichtext" content="1" /&gt;&lt;style type="text/css"&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=" font-family:'MS Shell Dlg'; font-size:8.25pt; font-weight:400; font-style:normal; text-decoration:none;"&gt;
&lt;p style=" margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;"&gt;&lt;span style=" font-size:12pt; font-weight:600;"&gt;Programme de liste Tokkel&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>OK</translation>
        </message>
    </context>
    <context>
        <name>FrmAbout</name>
        <message>
            <source>for Linux</source>
            <translation>pour Linux</translation>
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
            <translation>Contenu</translation>
        </message>
        <message>
            <source>-</source>
            <translation>-</translation>
        </message>
        <message>
            <source>Serial:</source>
            <translation>Série :</translation>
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
&lt;p style=" margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;"&gt;Afficher les TOKKELes locaux et distants&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>&amp;File</source>
            <translation>&amp;Fichier</translation>
        </message>
        <message>
            <source>&amp;Help</source>
            <translation>&amp;Aide</translation>
        </message>
        <message>
            <source>Read TOKKELes</source>
            <translation>Lire les TOKKELes</translation>
        </message>
        <message>
            <source>Find Selvane Server</source>
            <translation>Rechercher un serveur Selvane</translation>
        </message>
        <message>
            <source>Properties</source>
            <translation>Propriétés</translation>
        </message>
        <message>
            <source>Preferences...</source>
            <translation>Préférences...</translation>
        </message>
        <message>
            <source>Exit</source>
            <translation>Quitter</translation>
        </message>
        <message>
            <source>About</source>
            <translation>À propos</translation>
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
            <translation>Propriétés du serveur Selvane</translation>
        </message>
        <message>
            <source>Name of Server Computer:</source>
            <translation>Nom de l'ordinateur serveur :</translation>
        </message>
        <message>
            <source>Server Name</source>
            <translation>Nom du serveur</translation>
        </message>
        <message>
            <source>Adress of Server Computer:</source>
            <translation>Adresse de l'ordinateur serveur :</translation>
        </message>
        <message>
            <source>ServerAdress</source>
            <translation>Adresse du serveur</translation>
        </message>
        <message>
            <source>Version of Selvane Driver:</source>
            <translation>Version du pilote Selvane :</translation>
        </message>
        <message>
            <source>Driver Version</source>
            <translation>Version du pilote</translation>
        </message>
        <message>
            <source>Version of Selvane Server:</source>
            <translation>Version du serveur Selvane :</translation>
        </message>
        <message>
            <source>Server Version</source>
            <translation>Version du serveur</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>OK</translation>
        </message>
    </context>
</TS>
