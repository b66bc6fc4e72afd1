<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
    <context>
        <name>cw::app::AboutWindow</name>
        <message>
            <source>in the app folder.</source>
            <translation>in den Programmordner.</translation>
        </message>
        <message>
            <source>in one of these folders (the first that holds one is used):</source>
            <translation>in einen dieser Ordner (der erste, der eine enthält, gilt):</translation>
        </message>
        <message>
            <source>%1 (the app folder)</source>
            <translation>%1 (der Programmordner)</translation>
        </message>
        <message>
            <source>Cartwhittler %1</source>
            <translation>Cartwhittler %1</translation>
        </message>
        <message>
            <source>Licence: none stated yet (see the package's copyright file)</source>
            <translation>Lizenz: noch keine angegeben (siehe die Copyright-Datei des Pakets)</translation>
        </message>
        <message>
            <source>Licence: %1</source>
            <translation>Lizenz: %1</translation>
        </message>
        <message>
            <source>Website: </source>
            <translation>Website: </translation>
        </message>
        <message>
            <source>Roms DB made by ADVANsCEne. To provide your own updated list, place ADVANsCEne_NDScrc.xml </source>
            <translation>ROM-Datenbank von ADVANsCEne. Für eine eigene, neuere Liste legen Sie ADVANsCEne_NDScrc.xml </translation>
        </message>
        <message>
            <source>DAT files are looked up in the same folders.</source>
            <translation>DAT-Dateien werden in denselben Ordnern gesucht.</translation>
        </message>
        <message>
            <source>Cartwhittler is built with these libraries and data, with thanks:</source>
            <translation>Cartwhittler ist mit diesen Bibliotheken und Daten gebaut, mit Dank:</translation>
        </message>
        <message>
            <source>ZIP archives: Cartwhittler's own reader, over zlib</source>
            <translation>ZIP-Archive: Cartwhittlers eigener Leser, über zlib</translation>
        </message>
        <message>
            <source>7z archives: libarchive - https://www.libarchive.org/</source>
            <translation>7z-Archive: libarchive - https://www.libarchive.org/</translation>
        </message>
        <message>
            <source>RAR archives: libarchive (RAR 4 and RAR 5)</source>
            <translation>RAR-Archive: libarchive (RAR 4 und RAR 5)</translation>
        </message>
        <message>
            <source>ROM list: the ADVANsCEne Nintendo DS list (ADVANsCEne_NDScrc.xml)</source>
            <translation>ROM-Liste: die Nintendo-DS-Liste von ADVANsCEne (ADVANsCEne_NDScrc.xml)</translation>
        </message>
        <message>
            <source>Update check: Qt Network - https://www.qt.io/</source>
            <translation>Update-Prüfung: Qt Network - https://www.qt.io/</translation>
        </message>
        <message>
            <source>Windows, buttons and menus: Qt Widgets</source>
            <translation>Fenster, Knöpfe und Menüs: Qt Widgets</translation>
        </message>
        <message>
            <source>Compression: zlib - https://zlib.net/</source>
            <translation>Kompression: zlib - https://zlib.net/</translation>
        </message>
        <message>
            <source>Letter case in filters: utf8proc - https://juliastrings.github.io/utf8proc/</source>
            <translation>Groß- und Kleinschreibung in Filtern: utf8proc - https://juliastrings.github.io/utf8proc/</translation>
        </message>
        <message>
            <source>About Cartwhittler v3</source>
            <translation>Über Cartwhittler v3</translation>
        </message>
    </context>
    <context>
        <name>cw::app::DatFilesDialog</name>
        <message>
            <source>DAT files</source>
            <translation>DAT-Dateien</translation>
        </message>
        <message>
            <source>Verify and Restore match images against the built-in list and these DAT files (Logiqx XML). A folder stands for every .dat, .xml and .zip file in it; a .zip file for the .dat and .xml files inside it.</source>
            <translation>Prüfen und Wiederherstellen vergleichen die Abbilder mit der eingebauten Liste und diesen DAT-Dateien (Logiqx-XML). Ein Ordner steht für jede .dat-, .xml- und .zip-Datei darin, eine .zip-Datei für die .dat- und .xml-Dateien in ihr.</translation>
        </message>
        <message>
            <source>DAT files and folders</source>
            <translation>DAT-Dateien und -Ordner</translation>
        </message>
        <message>
            <source>Add file…</source>
            <translation>Datei hinzufügen…</translation>
        </message>
        <message>
            <source>Add folder…</source>
            <translation>Ordner hinzufügen…</translation>
        </message>
        <message>
            <source>Remove</source>
            <translation>Entfernen</translation>
        </message>
        <message>
            <source>Add DAT file</source>
            <translation>DAT-Datei hinzufügen</translation>
        </message>
        <message>
            <source>DAT files (*.dat *.xml *.zip);;All files (*)</source>
            <translation>DAT-Dateien (*.dat *.xml *.zip);;Alle Dateien (*)</translation>
        </message>
        <message>
            <source>Add folder of DAT files</source>
            <translation>Ordner mit DAT-Dateien hinzufügen</translation>
        </message>
        <message>
            <source>%1 was not added.</source>
            <translation>%1 wurde nicht hinzugefügt.</translation>
        </message>
    </context>
    <context>
        <name>cw::app::Dialogs</name>
        <message>
            <source>Don't ask again</source>
            <translation>Nicht mehr fragen</translation>
        </message>
    </context>
    <context>
        <name>cw::app::LogWindow</name>
        <message>
            <source>Activity Log</source>
            <translation>Aktivitätsprotokoll</translation>
        </message>
        <message>
            <source>Save Log</source>
            <translation>Protokoll speichern</translation>
        </message>
        <message>
            <source>Text Files (*.txt)</source>
            <translation>Textdateien (*.txt)</translation>
        </message>
        <message>
            <source>Cannot create file "%1". %2</source>
            <translation>Die Datei „%1“ kann nicht angelegt werden. %2</translation>
        </message>
    </context>
    <context>
        <name>cw::app::MainWindow</name>
        <message>
            <source>Cartwhittler v%1 - 3DS/NDS/GBA rom trimmer</source>
            <translation>Cartwhittler v%1 - ROM-Kürzer für 3DS/NDS/GBA</translation>
        </message>
        <message>
            <source>Visit %1</source>
            <translation>%1 besuchen</translation>
        </message>
        <message>
            <source>Please donate to help support this application</source>
            <translation>Bitte unterstützen Sie dieses Programm mit einer Spende</translation>
        </message>
        <message>
            <source>Pick a folder to scan</source>
            <translation>Zu durchsuchenden Ordner wählen</translation>
        </message>
        <message>
            <source>Set output folder</source>
            <translation>Ausgabeordner festlegen</translation>
        </message>
        <message>
            <source>Wifi games: %1</source>
            <translation>WLAN-Spiele: %1</translation>
        </message>
        <message>
            <source>Errors: %1</source>
            <translation>Fehler: %1</translation>
        </message>
        <message>
            <source>Files skipped: %1</source>
            <translation>Übersprungen: %1</translation>
        </message>
        <message>
            <source>Files Processed: %1/%2</source>
            <translation>Bearbeitet: %1/%2</translation>
        </message>
        <message>
            <source>Total Savings: %1</source>
            <translation>Gespart: %1</translation>
        </message>
        <message>
            <source>Restored: %1</source>
            <translation>Wiederhergestellt: %1</translation>
        </message>
        <message>
            <source>Would restore: %1</source>
            <translation>Würde wiederherstellen: %1</translation>
        </message>
        <message>
            <source>Already full: %1</source>
            <translation>Schon volle Größe: %1</translation>
        </message>
        <message>
            <source>Restored: %1, already full: %2, skipped: %3, errors: %4.</source>
            <translation>Wiederhergestellt: %1, schon volle Größe: %2, übersprungen: %3, Fehler: %4.</translation>
        </message>
        <message>
            <source>%1 of %2, %3/s, %4 s left</source>
            <translation>%1 von %2, %3/s, noch %4 s</translation>
        </message>
        <message>
            <source>Rom File (%1)</source>
            <translation>ROM-Datei (%1)</translation>
        </message>
        <message numerus="yes">
            <source>Trim %n images in place? Each loses the filler after its data. Restore can put the filler back only for dumps that the ROM list or a DAT file knows.</source>
            <translation>
                <numerusform>%n Abbild an Ort und Stelle kürzen? Es verliert das Füllmaterial nach seinen Daten. Wiederherstellen kann das Füllmaterial nur für Dumps zurückholen, die die ROM-Liste oder eine DAT-Datei kennt.</numerusform>
                <numerusform>%n Abbilder an Ort und Stelle kürzen? Jedes verliert das Füllmaterial nach seinen Daten. Wiederherstellen kann das Füllmaterial nur für Dumps zurückholen, die die ROM-Liste oder eine DAT-Datei kennt.</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>Trim %n selected images in place? Each loses the filler after its data. Restore can put the filler back only for dumps that the ROM list or a DAT file knows.</source>
            <translation>
                <numerusform>%n ausgewähltes Abbild an Ort und Stelle kürzen? Es verliert das Füllmaterial nach seinen Daten. Wiederherstellen kann das Füllmaterial nur für Dumps zurückholen, die die ROM-Liste oder eine DAT-Datei kennt.</numerusform>
                <numerusform>%n ausgewählte Abbilder an Ort und Stelle kürzen? Jedes verliert das Füllmaterial nach seinen Daten. Wiederherstellen kann das Füllmaterial nur für Dumps zurückholen, die die ROM-Liste oder eine DAT-Datei kennt.</numerusform>
            </translation>
        </message>
        <message>
            <source>Trim selected</source>
            <translation>Auswahl kürzen</translation>
        </message>
        <message numerus="yes">
            <source>Trim all %n shown</source>
            <translation>
                <numerusform>Das %n angezeigte kürzen</numerusform>
                <numerusform>Alle %n angezeigten kürzen</numerusform>
            </translation>
        </message>
        <message>
            <source>Trimmed copies: %1, %2 to write, %3 smaller than their sources.</source>
            <translation>Gekürzte Kopien: %1, %2 zu schreiben, %3 kleiner als ihre Quellen.</translation>
        </message>
        <message>
            <source>Trimmed copies: %1, %2 written, %3 smaller than their sources.</source>
            <translation>Gekürzte Kopien: %1, %2 geschrieben, %3 kleiner als ihre Quellen.</translation>
        </message>
        <message>
            <source>Unpacked copies: %1, %2 to write.</source>
            <translation>Entpackte Kopien: %1, %2 zu schreiben.</translation>
        </message>
        <message>
            <source>Unpacked copies: %1, %2 written.</source>
            <translation>Entpackte Kopien: %1, %2 geschrieben.</translation>
        </message>
        <message>
            <source>Copies to write: %1 (%2)</source>
            <translation>Zu schreibende Kopien: %1 (%2)</translation>
        </message>
        <message>
            <source>Copies written: %1 (%2)</source>
            <translation>Geschriebene Kopien: %1 (%2)</translation>
        </message>
        <message>
            <source>Trimmed copies in the output folder and images unpacked from archives: new files, which take disk space. Images unpacked from archives are never counted in Total Savings.</source>
            <translation>Gekürzte Kopien im Ausgabeordner und aus Archiven entpackte Abbilder: neue Dateien, die Speicherplatz belegen. Aus Archiven entpackte Abbilder zählen nie zu „Gespart“.</translation>
        </message>
        <message>
            <source>Trim</source>
            <translation>Kürzen</translation>
        </message>
        <message numerus="yes">
            <source>Restore %n images in place? Each grows back to the full size of its dump.</source>
            <translation>
                <numerusform>%n Abbild an Ort und Stelle wiederherstellen? Es wächst wieder auf die volle Größe seines Dumps.</numerusform>
                <numerusform>%n Abbilder an Ort und Stelle wiederherstellen? Jedes wächst wieder auf die volle Größe seines Dumps.</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>Restore %n images? %1 of them grow back in place, the others are written as restored copies.</source>
            <translation>
                <numerusform>%n Abbild wiederherstellen? %1 davon wächst an Ort und Stelle, die übrigen werden als wiederhergestellte Kopien geschrieben.</numerusform>
                <numerusform>%n Abbilder wiederherstellen? %1 davon wachsen an Ort und Stelle, die übrigen werden als wiederhergestellte Kopien geschrieben.</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>Restore %n images? They are written as restored copies; the images themselves stay as they are.</source>
            <translation>
                <numerusform>%n Abbild wiederherstellen? Es wird als wiederhergestellte Kopie geschrieben; das Abbild selbst bleibt, wie es ist.</numerusform>
                <numerusform>%n Abbilder wiederherstellen? Sie werden als wiederhergestellte Kopien geschrieben; die Abbilder selbst bleiben, wie sie sind.</numerusform>
            </translation>
        </message>
        <message>
            <source>Also pad images that no list knows, to the size their header tells (unverified)</source>
            <translation>Auch Abbilder auffüllen, die keine Liste kennt, auf die Größe, die ihr Header angibt (ungeprüft)</translation>
        </message>
        <message>
            <source>&amp;Trim</source>
            <translation>&amp;Kürzen</translation>
        </message>
        <message>
            <source>Saved %1.</source>
            <translation>%1 gespart.</translation>
        </message>
        <message>
            <source>Open output folder</source>
            <translation>Ausgabeordner öffnen</translation>
        </message>
        <message>
            <source>&amp;Scan Folders</source>
            <translation>Ordner &amp;durchsuchen</translation>
        </message>
        <message>
            <source>Pick a folder and list the images in it</source>
            <translation>Einen Ordner wählen und die Abbilder darin auflisten</translation>
        </message>
        <message>
            <source>Cut the filler off the listed images</source>
            <translation>Die Füllbytes der aufgelisteten Abbilder abschneiden</translation>
        </message>
        <message>
            <source>Ctrl+T</source>
            <translation>Ctrl+T</translation>
        </message>
        <message>
            <source>&amp;Analyse</source>
            <translation>A&amp;nalysieren</translation>
        </message>
        <message>
            <source>Show what Trim would save, without changing any file</source>
            <translation>Zeigen, was Kürzen sparen würde, ohne eine Datei zu ändern</translation>
        </message>
        <message>
            <source>St&amp;op</source>
            <translation>Anhal&amp;ten</translation>
        </message>
        <message>
            <source>Stop the running operation</source>
            <translation>Den laufenden Vorgang anhalten</translation>
        </message>
        <message>
            <source>&amp;Clear</source>
            <translation>&amp;Leeren</translation>
        </message>
        <message>
            <source>Empty the list</source>
            <translation>Die Liste leeren</translation>
        </message>
        <message>
            <source>&amp;Logs</source>
            <translation>&amp;Protokoll</translation>
        </message>
        <message>
            <source>Open a copy of the log, which can be saved</source>
            <translation>Eine Kopie des Protokolls öffnen, die gespeichert werden kann</translation>
        </message>
        <message>
            <source>Ctrl+L</source>
            <translation>Ctrl+L</translation>
        </message>
        <message>
            <source>&amp;Roms List</source>
            <translation>&amp;ROM-Liste</translation>
        </message>
        <message>
            <source>Browse the list of known DS releases</source>
            <translation>Die Liste bekannter DS-Veröffentlichungen durchsehen</translation>
        </message>
        <message>
            <source>Filter (select)</source>
            <translation>Filter (Auswahl)</translation>
        </message>
        <message>
            <source>Only filtered roms will be processed</source>
            <translation>Nur gefilterte ROMs werden bearbeitet</translation>
        </message>
        <message>
            <source>Filter</source>
            <translation>Filter</translation>
        </message>
        <message>
            <source>Clear the filter</source>
            <translation>Filter leeren</translation>
        </message>
        <message>
            <source>S&amp;ettings</source>
            <translation>&amp;Einstellungen</translation>
        </message>
        <message>
            <source>Scan and trim options, output folder</source>
            <translation>Such- und Kürzoptionen, Ausgabeordner</translation>
        </message>
        <message>
            <source>&amp;Help</source>
            <translation>&amp;Hilfe</translation>
        </message>
        <message>
            <source>Manual, update check, header info, about</source>
            <translation>Handbuch, Update-Prüfung, Kopfdaten, Über</translation>
        </message>
        <message>
            <source>Verify</source>
            <translation>Prüfen</translation>
        </message>
        <message>
            <source>&amp;Verify</source>
            <translation>&amp;Prüfen</translation>
        </message>
        <message>
            <source>Match the images against the known dumps, without changing any file</source>
            <translation>Die Abbilder mit den bekannten Dumps vergleichen, ohne eine Datei zu ändern</translation>
        </message>
        <message>
            <source>Restore</source>
            <translation>Wiederherstellen</translation>
        </message>
        <message>
            <source>&amp;Restore</source>
            <translation>&amp;Wiederherstellen</translation>
        </message>
        <message>
            <source>Put the cut filler back, so that the images are whole dumps again</source>
            <translation>Das abgeschnittene Füllmaterial zurückholen, sodass die Abbilder wieder vollständige Dumps sind</translation>
        </message>
        <message>
            <source>Verified: %1, verified (trimmed): %2, mismatch: %3, unknown: %4, unreadable: %5.</source>
            <translation>Geprüft: %1, geprüft (gekürzt): %2, Abweichung: %3, unbekannt: %4, unlesbar: %5.</translation>
        </message>
        <message>
            <source>Check for &amp;updates</source>
            <translation>Nach &amp;Updates suchen</translation>
        </message>
        <message>
            <source>Rom &amp;Info (NDS)</source>
            <translation>ROM-&amp;Info (NDS)</translation>
        </message>
        <message>
            <source>&amp;About</source>
            <translation>Ü&amp;ber</translation>
        </message>
        <message>
            <source>&amp;Manual</source>
            <translation>&amp;Handbuch</translation>
        </message>
        <message>
            <source>Rom list</source>
            <translation>ROM-Liste</translation>
        </message>
        <message>
            <source>The images found; the context menu and the Delete key act on the selected rows</source>
            <translation>Die gefundenen Abbilder; Kontextmenü und Entf-Taste wirken auf die gewählten Zeilen</translation>
        </message>
        <message>
            <source>Rom &amp;Info</source>
            <translation>ROM-&amp;Info</translation>
        </message>
        <message>
            <source>Open containing &amp;folder</source>
            <translation>Enthaltenden &amp;Ordner öffnen</translation>
        </message>
        <message>
            <source>&amp;Copy path</source>
            <translation>Pf&amp;ad kopieren</translation>
        </message>
        <message>
            <source>Remove from &amp;list</source>
            <translation>Aus der &amp;Liste entfernen</translation>
        </message>
        <message>
            <source>Quit</source>
            <translation>Beenden</translation>
        </message>
        <message>
            <source>Wifi games:</source>
            <translation>WLAN-Spiele:</translation>
        </message>
        <message>
            <source>Errors:</source>
            <translation>Fehler:</translation>
        </message>
        <message>
            <source>Files skipped:</source>
            <translation>Übersprungen:</translation>
        </message>
        <message>
            <source>Files Processed:</source>
            <translation>Bearbeitet:</translation>
        </message>
        <message>
            <source>Total Savings:</source>
            <translation>Gespart:</translation>
        </message>
        <message>
            <source>Run counter</source>
            <translation>Zähler des Laufs</translation>
        </message>
        <message>
            <source>Run counters</source>
            <translation>Zähler des Laufs</translation>
        </message>
        <message>
            <source>Activity log</source>
            <translation>Protokoll</translation>
        </message>
        <message>
            <source>Progress of the current file</source>
            <translation>Fortschritt der aktuellen Datei</translation>
        </message>
        <message>
            <source>Progress over the list</source>
            <translation>Fortschritt über die Liste</translation>
        </message>
        <message>
            <source>[Set Folder]</source>
            <translation>[Ordner festlegen]</translation>
        </message>
        <message>
            <source>Idle.....</source>
            <translation>Bereit.....</translation>
        </message>
        <message>
            <source>Ctrl+Q</source>
            <translation>Ctrl+Q</translation>
        </message>
        <message>
            <source>Trim would save %1.</source>
            <translation>Kürzen würde %1 sparen.</translation>
        </message>
        <message>
            <source>Out of memory loading the known dumps</source>
            <translation>Zu wenig Speicher zum Laden der bekannten Dumps</translation>
        </message>
        <message>
            <source>From archive records: %1.</source>
            <translation>Laut Archiv: %1.</translation>
        </message>
        <message>
            <source>Drop folders or images here, or use Scan Folders</source>
            <translation>Ordner oder Abbilder hierher ziehen oder „Ordner durchsuchen“ verwenden</translation>
        </message>
        <message>
            <source>This image</source>
            <translation>Dieses Abbild</translation>
        </message>
        <message>
            <source>Whole run</source>
            <translation>Gesamter Lauf</translation>
        </message>
        <message>
            <source>%1 of %2 shown</source>
            <translation>%1 von %2 angezeigt</translation>
        </message>
        <message>
            <source>Verified: %1</source>
            <translation>Geprüft: %1</translation>
        </message>
        <message>
            <source>Verified (trimmed): %1</source>
            <translation>Geprüft (gekürzt): %1</translation>
        </message>
        <message>
            <source>Mismatch: %1</source>
            <translation>Abweichung: %1</translation>
        </message>
        <message>
            <source>Unknown: %1</source>
            <translation>Unbekannt: %1</translation>
        </message>
        <message>
            <source>Unreadable: %1</source>
            <translation>Unlesbar: %1</translation>
        </message>
        <message>
            <source>The output folder %1 doesn't exist. Create it, or choose another one in Settings.</source>
            <translation>Der Ausgabeordner %1 existiert nicht. Legen Sie ihn an oder wählen Sie in den Einstellungen einen anderen.</translation>
        </message>
    </context>
    <context>
        <name>cw::app::OptionsMenu</name>
        <message>
            <source>Scan inside &amp;Zip/Rar/7zip</source>
            <translation>In &amp;Zip/Rar/7zip suchen</translation>
        </message>
        <message>
            <source>Scan inside &amp;subfolders</source>
            <translation>In &amp;Unterordnern suchen</translation>
        </message>
        <message>
            <source>Check for brickers/virus</source>
            <translation>Auf Bricker/Viren prüfen</translation>
        </message>
        <message>
            <source>&amp;Process only selected roms</source>
            <translation>Nur &amp;gewählte ROMs bearbeiten</translation>
        </message>
        <message>
            <source>Use &amp;original rom folder</source>
            <translation>Ursprünglichen &amp;ROM-Ordner verwenden</translation>
        </message>
        <message>
            <source>Set output &amp;folder…</source>
            <translation>&amp;Ausgabeordner festlegen…</translation>
        </message>
        <message>
            <source>&amp;Backup original files (x.nds.bak)</source>
            <translation>Originaldateien &amp;sichern (x.nds.bak)</translation>
        </message>
        <message>
            <source>Skip &amp;existing roms</source>
            <translation>&amp;Vorhandene ROMs überspringen</translation>
        </message>
        <message>
            <source>Remove scene &amp;numbers</source>
            <translation>Szene-&amp;Nummern entfernen</translation>
        </message>
        <message>
            <source>Skip &amp;DSi roms</source>
            <translation>&amp;DSi-ROMs überspringen</translation>
        </message>
        <message>
            <source>Skip &amp;3DS Card1/2 roms</source>
            <translation>&amp;3DS-Card1/2-ROMs überspringen</translation>
        </message>
        <message>
            <source>Patch GBA SRam</source>
            <translation>GBA-SRAM patchen</translation>
        </message>
        <message>
            <source>Check for new &amp;version on startup</source>
            <translation>Beim Start nach neuer V&amp;ersion suchen</translation>
        </message>
        <message>
            <source>D&amp;AT files…</source>
            <translation>DA&amp;T-Dateien…</translation>
        </message>
        <message>
            <source>As&amp;k all questions again</source>
            <translation>Alle &amp;Fragen wieder stellen</translation>
        </message>
        <message>
            <source>Forget every &quot;Don't ask again&quot; answer</source>
            <translation>Jede Antwort „Nicht mehr fragen“ vergessen</translation>
        </message>
        <message>
            <source>&amp;Quick verify: trust archives' records</source>
            <translation>S&amp;chnell prüfen: Angaben der Archive vertrauen</translation>
        </message>
        <message>
            <source>Verify judges archived images by the size and CRC-32 their archive lists, without reading them; its lines then say &quot;(from archive records)&quot;</source>
            <translation>Prüfen beurteilt Abbilder in Archiven nach Größe und CRC-32, wie das Archiv sie angibt, ohne sie zu lesen; ihre Zeilen sagen dann &quot;(from archive records)&quot;</translation>
        </message>
        <message>
            <source>Parallel &amp;jobs</source>
            <translation>&amp;Parallele Aufträge</translation>
        </message>
        <message>
            <source>How many images Trim, Verify and Restore work on at once</source>
            <translation>Wie viele Abbilder Kürzen, Prüfen und Wiederherstellen gleichzeitig bearbeiten</translation>
        </message>
        <message>
            <source>One per processor &amp;core</source>
            <translation>Einer je Prozessor&amp;kern</translation>
        </message>
    </context>
    <context>
        <name>cw::app::RomDbModel</name>
        <message>
            <source>Rom #</source>
            <translation>ROM-Nr.</translation>
        </message>
        <message>
            <source>Title</source>
            <translation>Titel</translation>
        </message>
        <message>
            <source>Size</source>
            <translation>Größe</translation>
        </message>
        <message>
            <source>Publisher</source>
            <translation>Herausgeber</translation>
        </message>
        <message>
            <source>Genre</source>
            <translation>Genre</translation>
        </message>
        <message>
            <source>Wifi</source>
            <translation>WLAN</translation>
        </message>
        <message>
            <source>Date</source>
            <translation>Datum</translation>
        </message>
        <message>
            <source>Region</source>
            <translation>Region</translation>
        </message>
        <message>
            <source>Languages</source>
            <translation>Sprachen</translation>
        </message>
    </context>
    <context>
        <name>cw::app::RomDbWindow</name>
        <message>
            <source>Filter by title/publisher/genre</source>
            <translation>Nach Titel/Herausgeber/Genre filtern</translation>
        </message>
        <message>
            <source>Filter</source>
            <translation>Filter</translation>
        </message>
        <message>
            <source>Rom list</source>
            <translation>ROM-Liste</translation>
        </message>
        <message>
            <source>RomsDB: %1 of %2 roms.</source>
            <translation>RomsDB: %1 von %2 ROMs.</translation>
        </message>
    </context>
    <context>
        <name>cw::app::RomInfoWindow</name>
        <message>
            <source>Rom Header Info</source>
            <translation>ROM-Kopfdaten</translation>
        </message>
        <message>
            <source>Banner icon</source>
            <translation>Banner-Symbol</translation>
        </message>
    </context>
    <context>
        <name>cw::app::RomListModel</name>
        <message>
            <source>Rom File</source>
            <translation>ROM-Datei</translation>
        </message>
        <message>
            <source>Type</source>
            <translation>Typ</translation>
        </message>
        <message>
            <source>Size</source>
            <translation>Größe</translation>
        </message>
        <message>
            <source>Would trim</source>
            <translation>Würde kürzen</translation>
        </message>
        <message>
            <source>Trimmed</source>
            <translation>Gekürzt</translation>
        </message>
        <message>
            <source>Already trimmed</source>
            <translation>Bereits gekürzt</translation>
        </message>
        <message>
            <source>Verified</source>
            <translation>Geprüft</translation>
        </message>
        <message>
            <source>Verified (trimmed)</source>
            <translation>Geprüft (gekürzt)</translation>
        </message>
        <message>
            <source>Verified (listed)</source>
            <translation>Geprüft (laut Archiv)</translation>
        </message>
        <message>
            <source>Verified (trimmed, listed)</source>
            <translation>Geprüft (gekürzt, laut Archiv)</translation>
        </message>
        <message>
            <source>Mismatch (listed)</source>
            <translation>Abweichung (laut Archiv)</translation>
        </message>
        <message>
            <source>Unknown (listed)</source>
            <translation>Unbekannt (laut Archiv)</translation>
        </message>
        <message>
            <source>Mismatch</source>
            <translation>Abweichung</translation>
        </message>
        <message>
            <source>Unknown</source>
            <translation>Unbekannt</translation>
        </message>
        <message>
            <source>Restored</source>
            <translation>Wiederhergestellt</translation>
        </message>
        <message>
            <source>Skipped: %1</source>
            <translation>Übersprungen: %1</translation>
        </message>
        <message>
            <source>Error: %1</source>
            <translation>Fehler: %1</translation>
        </message>
        <message>
            <source>Stopped</source>
            <translation>Angehalten</translation>
        </message>
        <message>
            <source>Would restore</source>
            <translation>Würde wiederherstellen</translation>
        </message>
        <message>
            <source>DSi rom, skipping trimming</source>
            <translation>DSi-ROM, wird nicht gekürzt</translation>
        </message>
        <message>
            <source>Card1/2, skipping trimming</source>
            <translation>Card1/2, wird nicht gekürzt</translation>
        </message>
        <message>
            <source>Result exists in the output folder</source>
            <translation>Ergebnis besteht im Ausgabeordner</translation>
        </message>
        <message>
            <source>Result would replace a source image, not written</source>
            <translation>Ergebnis würde ein Quellabbild ersetzen, nicht geschrieben</translation>
        </message>
        <message>
            <source>Link, not trimmed in place</source>
            <translation>Verknüpfung, nicht an Ort und Stelle gekürzt</translation>
        </message>
        <message>
            <source>Link, not restored in place</source>
            <translation>Verknüpfung, nicht an Ort und Stelle wiederhergestellt</translation>
        </message>
        <message>
            <source>File exists, not unpacked</source>
            <translation>Datei besteht, nicht entpackt</translation>
        </message>
        <message>
            <source>In use by another run</source>
            <translation>Von einem anderen Lauf belegt</translation>
        </message>
        <message>
            <source>Same result name as another image, not written</source>
            <translation>Gleicher Ergebnisname wie ein anderes Abbild, nicht geschrieben</translation>
        </message>
        <message>
            <source>Not a known dump, not restored</source>
            <translation>Kein bekannter Dump, nicht wiederhergestellt</translation>
        </message>
        <message>
            <source>Already full size</source>
            <translation>Bereits volle Größe</translation>
        </message>
        <message>
            <source>File doesn't exist</source>
            <translation>Datei existiert nicht</translation>
        </message>
        <message>
            <source>Folder doesn't exist</source>
            <translation>Ordner existiert nicht</translation>
        </message>
        <message>
            <source>Unsafe name in archive, not unpacked</source>
            <translation>Unsicherer Name im Archiv, nicht entpackt</translation>
        </message>
        <message>
            <source>Unpack failed</source>
            <translation>Entpacken fehlgeschlagen</translation>
        </message>
        <message>
            <source>Damaged entry in archive, not unpacked</source>
            <translation>Beschädigter Eintrag im Archiv, nicht entpackt</translation>
        </message>
        <message>
            <source>Incorrect File</source>
            <translation>Ungültige Datei</translation>
        </message>
        <message>
            <source>File size mismatch or previously overtrimmed</source>
            <translation>Dateigröße passt nicht oder zuvor zu stark gekürzt</translation>
        </message>
        <message>
            <source>Damaged header</source>
            <translation>Beschädigter Header</translation>
        </message>
        <message>
            <source>Previous trimming was wrong. Untrimmed source rom needed</source>
            <translation>Frühere Kürzung war falsch. Ungekürzte Quell-ROM nötig</translation>
        </message>
        <message>
            <source>Rom format unsupported or corrupted</source>
            <translation>ROM-Format nicht unterstützt oder beschädigt</translation>
        </message>
        <message>
            <source>File too large for a GBA rom</source>
            <translation>Datei zu groß für eine GBA-ROM</translation>
        </message>
        <message>
            <source>Cannot access file</source>
            <translation>Kein Zugriff auf die Datei</translation>
        </message>
        <message>
            <source>Cannot trim file</source>
            <translation>Datei kann nicht gekürzt werden</translation>
        </message>
        <message>
            <source>Copy failed</source>
            <translation>Kopieren fehlgeschlagen</translation>
        </message>
        <message>
            <source>Backup failed</source>
            <translation>Sicherung fehlgeschlagen</translation>
        </message>
        <message>
            <source>Not only padding after the trim point, not trimmed</source>
            <translation>Nach dem Kürzungspunkt nicht nur Füllbytes, nicht gekürzt</translation>
        </message>
        <message>
            <source>Cannot tell the full size</source>
            <translation>Volle Größe nicht bestimmbar</translation>
        </message>
        <message>
            <source>Cannot restore file</source>
            <translation>Datei kann nicht wiederhergestellt werden</translation>
        </message>
        <message>
            <source>CRC mismatch after restoring, nothing changed</source>
            <translation>CRC-Abweichung nach dem Wiederherstellen, nichts geändert</translation>
        </message>
        <message>
            <source>Cannot read</source>
            <translation>Nicht lesbar</translation>
        </message>
        <message>
            <source>Title</source>
            <translation>Titel</translation>
        </message>
        <message>
            <source>New size</source>
            <translation>Neue Größe</translation>
        </message>
        <message>
            <source>Saving</source>
            <translation>Ersparnis</translation>
        </message>
        <message>
            <source>Status</source>
            <translation>Status</translation>
        </message>
    </context>
    <context>
        <name>cw::app::VersionFetch</name>
        <message>
            <source>The reply of the update server is too large</source>
            <translation>Die Antwort des Update-Servers ist zu groß</translation>
        </message>
    </context>
    <context>
        <name>cw::core</name>
        <message>
            <source>Finished.    </source>
            <translation>Fertig.    </translation>
        </message>
        <message>
            <source>Stopped.</source>
            <translation>Angehalten.</translation>
        </message>
        <message>
            <source>Processing %1    </source>
            <translation>Bearbeite %1    </translation>
        </message>
        <message>
            <source>Unpacking rom.. %1    </source>
            <translation>Entpacke ROM.. %1    </translation>
        </message>
        <message>
            <source>Verifying %1    </source>
            <translation>Prüfe %1    </translation>
        </message>
        <message>
            <source>Scanning %1 files..    </source>
            <translation>Durchsuche %1 Dateien..    </translation>
        </message>
        <message>
            <source>Scanning files.. %1/%2: %3    </source>
            <translation>Durchsuche Dateien.. %1/%2: %3    </translation>
        </message>
        <message>
            <source>%1 roms in the list.    </source>
            <translation>%1 ROMs in der Liste.    </translation>
        </message>
        <message>
            <source>Output folder: [Use Original rom folder]</source>
            <translation>Ausgabeordner: [Ursprünglicher ROM-Ordner]</translation>
        </message>
        <message>
            <source>Output folder: [Not Set]</source>
            <translation>Ausgabeordner: [Nicht festgelegt]</translation>
        </message>
        <message>
            <source>Output folder: %1</source>
            <translation>Ausgabeordner: %1</translation>
        </message>
        <message>
            <source>Folder doesn't exist</source>
            <translation>Der Ordner existiert nicht</translation>
        </message>
        <message>
            <source>Only uncompressed NDS roms supported</source>
            <translation>Nur ungepackte NDS-ROMs werden unterstützt</translation>
        </message>
        <message>
            <source>No roms selected.</source>
            <translation>Keine ROMs gewählt.</translation>
        </message>
        <message>
            <source>WARNING: POSSIBLE BRICKER DETECTED!!! CHECK LOG! (%1)</source>
            <translation>WARNUNG: MÖGLICHER BRICKER ERKANNT!!! PROTOKOLL PRÜFEN! (%1)</translation>
        </message>
    </context>
</TS>
