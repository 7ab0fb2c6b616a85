<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="de_DE">
<context>
    <name>Lumivar</name>
    <message>
        <source>Ungültige Gleitkommaoperation</source>
        <translation>Invalid floating point operation</translation>
    </message>
    <message>
        <source>Gleitkommadivision durch Null</source>
        <translation>Floating point division by zero</translation>
    </message>
    <message>
        <source>Gleitkommaüberlauf</source>
        <translation>Floating point overflow</translation>
    </message>
    <message>
        <source>pow: OVERFLOW error</source>
        <translation>pow: OVERFLOW error</translation>
    </message>
    <message>
        <source>keine Berechtigung</source>
        <translation>permission denied</translation>
    </message>
    <message>
        <source>das Dateisystem ist schreibgeschützt</source>
        <translation>read-only file system</translation>
    </message>
    <message>
        <source>kein Platz mehr auf dem Datenträger</source>
        <translation>no space left on the device</translation>
    </message>
    <message>
        <source>von einem anderen Programm gesperrt</source>
        <translation>locked by another program</translation>
    </message>
    <message>
        <source>die Datei ist zu groß</source>
        <translation>the file is too large</translation>
    </message>
    <message>
        <source>ein Teil des Pfades ist kein Ordner</source>
        <translation>a part of the path is not a folder</translation>
    </message>
    <message>
        <source>ist ein Ordner</source>
        <translation>is a folder</translation>
    </message>
    <message>
        <source>ist keine gewöhnliche Datei</source>
        <translation>is not a regular file</translation>
    </message>
    <message>
        <source>nicht vorhanden</source>
        <translation>not found</translation>
    </message>
    <message>
        <source>zu viele symbolische Verknüpfungen</source>
        <translation>too many symbolic links</translation>
    </message>
    <message>
        <source>Ein-/Ausgabefehler</source>
        <translation>input/output error</translation>
    </message>
    <message>
        <source>Das englische Sprachmodul fehlt oder ist beschädigt: %1</source>
        <translation>The English language module is missing or damaged: %1</translation>
    </message>
    <message>
        <source>die neue Instanz endete, bevor sie bereit war, mit dem Exit-Code %1</source>
        <translation>the new instance ended before it was ready, with exit code %1</translation>
    </message>
    <message>
        <source>die neue Instanz wurde durch das Signal %1 beendet, bevor sie bereit war</source>
        <translation>the new instance was ended by signal %1 before it was ready</translation>
    </message>
    <message>
        <source>die neue Instanz zeigte nach %1 Sekunden noch kein Fenster und wurde beendet</source>
        <translation>the new instance showed no window within %1 seconds and was ended</translation>
    </message>
    <message>
        <source>die Datei ist schreibgeschützt</source>
        <translation>the file is write-protected</translation>
    </message>
    <message>
        <source>der Pfad ist zu lang</source>
        <translation>the path is too long</translation>
    </message>
    <message>
        <source>Eine Nachricht an das Fenster ging verloren: GetMessageW: %1</source>
        <translation>A message to the window was lost: GetMessageW: %1</translation>
    </message>
    <message>
        <source>Das Fenster erhält keine Nachrichten mehr und wird geschlossen: GetMessageW: %1</source>
        <translation>The window receives no more messages and is closed: GetMessageW: %1</translation>
    </message>
    <message>
        <source>Das Programm konnte nicht neu gestartet werden: %1: %2</source>
        <translation>The program could not be restarted: %1: %2</translation>
    </message>
    <message>
        <source>Die Sprache kann nicht umgeschaltet werden: die laufende Programmdatei ist über ihren Pfad nicht erreichbar: %1</source>
        <translation>The language cannot be switched: the running program file cannot be reached through its path: %1</translation>
    </message>
    <message>
        <source>Die Sprache kann nicht umgeschaltet werden: die laufende Programmdatei ist nicht mehr da, und an ihrem Pfad ist keine ausführbare Datei: %1</source>
        <translation>The language cannot be switched: the running program file is gone, and no executable file is at its path: %1</translation>
    </message>
    <message>
        <source>die Datei gehört einem anderen Benutzer</source>
        <translation>the file belongs to another user</translation>
    </message>
    <message>
        <source>weder HOME noch XDG_CONFIG_HOME nennt einen Ordner</source>
        <translation>neither HOME nor XDG_CONFIG_HOME names a folder</translation>
    </message>
    <message>
        <source>der Pfad aus HOME oder XDG_CONFIG_HOME ist in der Zeichenkodierung der Sprachumgebung nicht gültig</source>
        <translation>the path from HOME or XDG_CONFIG_HOME is not valid in the character encoding of the locale</translation>
    </message>
    <message>
        <source>dieses Programm wurde während des Wartens beendet; die neue Instanz wurde ebenfalls beendet</source>
        <translation>this program was ended while it waited; the new instance was ended too</translation>
    </message>
    <message>
        <source>Die Spracheinstellung konnte nicht gespeichert werden: %1</source>
        <translation>The language setting could not be saved: %1</translation>
    </message>
    <message>
        <source>%1. Die Spracheinstellung konnte nicht zurückgesetzt werden und gilt beim nächsten Start: %2</source>
        <translation>%1. The language setting could not be put back and applies at the next start: %2</translation>
    </message>
    <message>
        <source>Die Ergebnisse konnten nicht in die Zwischenablage kopiert werden</source>
        <translation>The results could not be copied to the clipboard</translation>
    </message>
    <message>
        <source>Das Ergebnis konnte nicht in die Zwischenablage kopiert werden</source>
        <translation>The result could not be copied to the clipboard</translation>
    </message>
    <message>
        <source>kein Programm ist zum Öffnen von HTML-Dateien eingerichtet</source>
        <translation>no program is set up to open HTML files</translation>
    </message>
    <message>
        <source>ShellExecuteW meldet den Fehler %1</source>
        <translation>ShellExecuteW reports error %1</translation>
    </message>
    <message>
        <source>guide.de.html</source>
        <translation>guide.html</translation>
    </message>
    <message>
        <source>Die Anleitung kann nicht geöffnet werden: %1: %2</source>
        <translation>The guide cannot be opened: %1: %2</translation>
    </message>
    <message>
        <source>der Pfad der Programmdatei ist unbekannt</source>
        <translation>the program file&apos;s path is unknown</translation>
    </message>
    <message>
        <source>die neue Instanz kam nicht in der gewählten Sprache (%1) hoch und wurde beendet</source>
        <translation>the new instance did not come up in the chosen language (%1) and was ended</translation>
    </message>
</context>
<context>
    <name>LumivarForm</name>
    <message>
        <source>Lumivar</source>
        <translation>Lumivar</translation>
    </message>
    <message>
        <source>Berechnen</source>
        <translation>Calculate</translation>
    </message>
    <message>
        <source>English</source>
        <translation>Deutsch</translation>
    </message>
    <message>
        <source>Neustart</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>Objektgröße [mm]</source>
        <translation>Object size [mm]</translation>
    </message>
    <message>
        <source>Bildgröße [mm]</source>
        <translation>Image size [mm]</translation>
    </message>
    <message>
        <source>Bildwinkel</source>
        <translation>Angle of view</translation>
    </message>
    <message>
        <source>Hyp. Entf. [m]</source>
        <translation>Hyperfocal [m]</translation>
    </message>
    <message>
        <source>Min Entf. [m]</source>
        <translation>Near limit [m]</translation>
    </message>
    <message>
        <source>Entfernung [m]</source>
        <translation>Distance [m]</translation>
    </message>
    <message>
        <source>Brennweite [mm]</source>
        <translation>Focal len. [mm]</translation>
    </message>
    <message>
        <source>Vergrößerung</source>
        <translation>Repro. ratio 1:</translation>
    </message>
    <message>
        <source>Blende</source>
        <translation>Aperture</translation>
    </message>
    <message>
        <source>Max. Entf. [m]</source>
        <translation>Far limit [m]</translation>
    </message>
    <message>
        <source>KB: 24mm * 36mm,   APS: 15,8mm * 23,6mm,   1/1,7&quot;: 5,7mm * 7,6mm,   1/1,8&quot;: 5,32mm * 7,18mm</source>
        <translation>FF: 24mm * 36mm,   APS: 15.8mm * 23.6mm,   1/1.7&quot;: 5.7mm * 7.6mm,   1/1.8&quot;: 5.32mm * 7.18mm</translation>
    </message>
</context>
<context>
    <name>PopupMenu1</name>
    <message>
        <source>1/2,3&quot;</source>
        <translation>1/2.3&quot;</translation>
    </message>
    <message>
        <source>Breite (6,16mm)</source>
        <translation>Width (6.16mm)</translation>
    </message>
    <message>
        <source>Höhe (4,62mm)</source>
        <translation>Height (4.62mm)</translation>
    </message>
    <message>
        <source>Diagonale (7,7mm)</source>
        <translation>Diagonal (7.7mm)</translation>
    </message>
    <message>
        <source>1/1,8 &quot;</source>
        <translation>1/1.8&quot;</translation>
    </message>
    <message>
        <source>Breite (7,18mm)</source>
        <translation>Width (7.18mm)</translation>
    </message>
    <message>
        <source>Höhe (5,32mm)</source>
        <translation>Height (5.32mm)</translation>
    </message>
    <message>
        <source>Diagonale (8,93mm)</source>
        <translation>Diagonal (8.93mm)</translation>
    </message>
    <message>
        <source>1/1,7 &quot;</source>
        <translation>1/1.7&quot;</translation>
    </message>
    <message>
        <source>Breite (7,6mm)</source>
        <translation>Width (7.6mm)</translation>
    </message>
    <message>
        <source>Höhe (5,7mm)</source>
        <translation>Height (5.7mm)</translation>
    </message>
    <message>
        <source>Diagonale (9,5mm)</source>
        <translation>Diagonal (9.5mm)</translation>
    </message>
    <message>
        <source>Samsung A55</source>
        <translation>Samsung A55</translation>
    </message>
    <message>
        <source>Breite (8,16mm)</source>
        <translation>Width (8.16mm)</translation>
    </message>
    <message>
        <source>Höhe (6,12mm)</source>
        <translation>Height (6.12mm)</translation>
    </message>
    <message>
        <source>Diagonale (10,12mm)</source>
        <translation>Diagonal (10.12mm)</translation>
    </message>
    <message>
        <source>Nikon-1</source>
        <translation>Nikon-1</translation>
    </message>
    <message>
        <source>Breite (13,2mm)</source>
        <translation>Width (13.2mm)</translation>
    </message>
    <message>
        <source>Höhe (8,8mm)</source>
        <translation>Height (8.8mm)</translation>
    </message>
    <message>
        <source>Diagonale (15,86mm)</source>
        <translation>Diagonal (15.86mm)</translation>
    </message>
    <message>
        <source>(Micro) Four Thirds</source>
        <translation>(Micro) Four Thirds</translation>
    </message>
    <message>
        <source>Breite (17,31mm)</source>
        <translation>Width (17.31mm)</translation>
    </message>
    <message>
        <source>Höhe (12,98mm)</source>
        <translation>Height (12.98mm)</translation>
    </message>
    <message>
        <source>Diagonale (21,63mm)</source>
        <translation>Diagonal (21.63mm)</translation>
    </message>
    <message>
        <source>APS (Nikon)</source>
        <translation>APS (Nikon)</translation>
    </message>
    <message>
        <source>Breite (23,6mm)</source>
        <translation>Width (23.6mm)</translation>
    </message>
    <message>
        <source>Höhe (15,8mm)</source>
        <translation>Height (15.8mm)</translation>
    </message>
    <message>
        <source>Diagonale (28,4mm)</source>
        <translation>Diagonal (28.4mm)</translation>
    </message>
    <message>
        <source>Kleinbild</source>
        <translation>Full frame</translation>
    </message>
    <message>
        <source>Breite (36mm)</source>
        <translation>Width (36mm)</translation>
    </message>
    <message>
        <source>Höhe (24mm)</source>
        <translation>Height (24mm)</translation>
    </message>
    <message>
        <source>Diagonale (43,27mm)</source>
        <translation>Diagonal (43.27mm)</translation>
    </message>
</context>
<context>
    <name>Speech</name>
    <message>
        <source>Berechnet die Entfernung aus Vergrößerung und Brennweite</source>
        <translation>Calculates the distance from the reproduction ratio and the focal length</translation>
    </message>
    <message>
        <source>Berechnet die Vergrößerung aus Entfernung und Brennweite, sonst aus Objekt- und Bildgröße</source>
        <translation>Calculates the reproduction ratio from the distance and the focal length, else from the object and image size</translation>
    </message>
    <message>
        <source>berechnet</source>
        <translation>derived</translation>
    </message>
    <message>
        <source>keine Lösung</source>
        <translation>no solution</translation>
    </message>
    <message>
        <source>Eingabe</source>
        <translation>input</translation>
    </message>
    <message>
        <source>Ergebnis</source>
        <translation>result</translation>
    </message>
    <message>
        <source>unendlich</source>
        <translation>infinity</translation>
    </message>
    <message>
        <source>folgt der Brennweite</source>
        <translation>follows the focal length</translation>
    </message>
    <message>
        <source>Keine Ergebnisse</source>
        <translation>No results</translation>
    </message>
    <message>
        <source>Ergebnisse kopiert</source>
        <translation>Results copied</translation>
    </message>
    <message>
        <source>Objektgröße in Millimetern</source>
        <translation>Object size in millimetres</translation>
    </message>
    <message>
        <source>Objektgröße</source>
        <translation>Object size</translation>
    </message>
    <message>
        <source>Millimeter</source>
        <translation>millimetres</translation>
    </message>
    <message>
        <source>Bildgröße in Millimetern</source>
        <translation>Image size in millimetres</translation>
    </message>
    <message>
        <source>Bildgröße</source>
        <translation>Image size</translation>
    </message>
    <message>
        <source>Bildwinkel in Grad</source>
        <translation>Angle of view in degrees</translation>
    </message>
    <message>
        <source>Bildwinkel</source>
        <translation>Angle of view</translation>
    </message>
    <message>
        <source>Grad</source>
        <translation>degrees</translation>
    </message>
    <message>
        <source>Hyp. Entf. in Metern, hyperfokale Distanz</source>
        <translation>Hyperfocal in metres, hyperfocal distance</translation>
    </message>
    <message>
        <source>Hyperfokale Distanz</source>
        <translation>Hyperfocal distance</translation>
    </message>
    <message>
        <source>Meter</source>
        <translation>metres</translation>
    </message>
    <message>
        <source>Min Entf. in Metern, Nahgrenze der Schärfentiefe</source>
        <translation>Near limit in metres, of the depth of field</translation>
    </message>
    <message>
        <source>Nahgrenze</source>
        <translation>Near limit</translation>
    </message>
    <message>
        <source>Max. Entf. in Metern, Ferngrenze der Schärfentiefe</source>
        <translation>Far limit in metres, of the depth of field</translation>
    </message>
    <message>
        <source>Ferngrenze</source>
        <translation>Far limit</translation>
    </message>
    <message>
        <source>Entfernung in Metern</source>
        <translation>Distance in metres</translation>
    </message>
    <message>
        <source>Entfernung</source>
        <translation>Distance</translation>
    </message>
    <message>
        <source>Brennweite in Millimetern</source>
        <translation>Focal len. in millimetres, focal length</translation>
    </message>
    <message>
        <source>Brennweite</source>
        <translation>Focal length</translation>
    </message>
    <message>
        <source>Vergrößerung 1 zu</source>
        <translation>Repro. ratio 1 to</translation>
    </message>
    <message>
        <source>Vergrößerung</source>
        <translation>Reproduction ratio</translation>
    </message>
    <message>
        <source>Blende</source>
        <translation>Aperture</translation>
    </message>
    <message>
        <source>,</source>
        <extracomment>The decimal mark speech reads in a number of the window.</extracomment>
        <translation>.</translation>
    </message>
</context>
<context>
    <name>lumivar::LumivarWindow</name>
    <message>
        <source>Kopieren</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Alles auswählen</source>
        <translation>Select All</translation>
    </message>
</context>
</TS>
