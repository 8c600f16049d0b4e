// The numbered messages, German and English. Number 3 is the introduction of the help file.
#include "ui/texts.h"

#include <array>

namespace ui {

namespace {

constexpr MessageText kMessages[] = {
    {1, "MIRVANO 7.00 -- TorvelSoft Datenkonvertierungs-Freeware", "MIRVANO 7.00 -- TorvelSoft Data Conversion Freeware"},
    {3,
     "MIRVANO von TorvelSoft wandelt Datendateien in andere\r\n"
     "Datenformate und Zeichensätze um und kann das \"CREATE\r\n"
     "TABLE\"-Skript für den Import der Daten in MySQL oder\r\n"
     "andere SQL-Datenbanken schreiben. So können die Daten\r\n"
     "in jedes beliebige Datenbank-Verwaltungssystem oder\r\n"
     "Dateisystem importiert werden.\r\n"
     "\r\n"
     "Zwischen diesen Datenformaten kann konvertiert werden:\r\n"
     "CSV (Comma Separated Value)\r\n"
     "SDF (Simple Document Format)\r\n"
     "dBase (Borlands Datenbank-Format)\r\n"
     "\r\n"
     "Zwischen diesen Zeichensätzen kann konvertiert werden:\r\n"
     "ANSI (American National Standards Institute)\r\n"
     "     (Single-Byte Windows-Standard)\r\n"
     "ASCII (American Standard Code for\r\n"
     "      Information Interchange)\r\n"
     "      (Single-Byte-Zeichensatz)\r\n"
     "UTF8 (Unicode Transformation Format)\r\n"
     "     (Multi-Byte-Zeichensatz)\r\n"
     "Unicode (Universal Character Set)\r\n"
     "        (Double-Byte-Zeichensatz)\r\n"
     "\r\n"
     "Es können auch sehr große CSV- und SDF-Dateien\r\n"
     "verarbeitet werden, die größer als 4,3 Gigabyte sind.\r\n"
     "\r\n"
     "Alle Daten können nach ihren Datenfeldern selektiert\r\n"
     "werden. Die Daten von dBase-Dateien können auch nach\r\n"
     "Datensätzen selektiert und nach Datenfeldern neu\r\n"
     "sortiert werden. Mehrere dBase-Dateien können zu einer\r\n"
     "Datei verbunden werden.\r\n"
     "\r\n"
     "Das Programm kann aus seinem Fenster oder von der\r\n"
     "Kommandozeile aufgerufen werden. Auf der Kommandozeile\r\n"
     "folgen die Pfade den Regeln des Betriebssystems und den\r\n"
     "Dateiformaten; sie werden durch Blanks getrennt und in\r\n"
     "Anführungszeichen gesetzt, wenn sie Blanks enthalten.\r\n"
     "Mit den Platzhaltern '*' und '?' werden mehrere Dateien\r\n"
     "auf einmal verarbeitet. Der Schalter 'Einstellung\r\n"
     "sichern' schreibt eine Konfigurationsdatei mit den\r\n"
     "aktuellen Einstellungen für spätere Aufrufe von der\r\n"
     "Kommandozeile, immer mit der Extension '.mcf' (MIRVANO\r\n"
     "Konfigurationsdatei).\r\n"
     "Synax und Beispiele:\r\n"
     "MIRVANO <Eingabedatei> <Ausgabedatei> [<Konfig.-Datei>]\r\n"
     "MIRVANO c:\\post\\a.dbf c:\\post\\a.csv c:\\post\\d2c.mcf\r\n"
     "MIRVANO \"c:\\a b\\a.dbf\" \"c:\\c d\\b.csv\" \"c:\\e f\\d2c.mcf\"\r\n"
     "MIRVANO c:\\post\\*.dbf c:\\post\\*.csv c:\\post\\d2c.mcf\r\n"
     "\r\n"
     "Normalerweise müssen nur das Format der Eingabedatei\r\n"
     "und das gewünschte Format der Ausgabedatei gewählt\r\n"
     "werden. Die üblichen Parameter sind voreingestellt und\r\n"
     "können geändert werden.\r\n"
     "\r\n"
     "Gehen Sie folgendermaßen vor:\r\n"
     "1. Verbinden Sie bei Bedarf mehrere dBase-Dateien zu\r\n"
     "   einer neuen Datei.\r\n"
     "2. Öffnen Sie diese oder eine andere dBase-, CSV- oder\r\n"
     "   SDF-Eingabedatei mit dem Schalter\r\n"
     "   'Eingabedatei öffnen'.\r\n"
     "3. Stellen Sie alle Eigenschaften und Selektionen ein,\r\n"
     "   die das Datenformat benötigt.\r\n"
     "4. Schreiben Sie das Ergebnis mit 'Ausgabedatei\r\n"
     "   anlegen' in eine neue Ausgabedatei.",
     "MIRVANO by TorvelSoft converts data files into other\r\n"
     "data formats and character sets and can write the\r\n"
     "\"CREATE TABLE\" script for importing the data into MySQL\r\n"
     "or other SQL data bases. So the data can be imported\r\n"
     "into any data base management system or file system.\r\n"
     "\r\n"
     "Conversions between this data formats are possible:\r\n"
     "CSV (Comma Separated Value)\r\n"
     "SDF (Simple Document Format)\r\n"
     "dBase (Borlands data base format)\r\n"
     "\r\n"
     "Conversions between this character sets are possible:\r\n"
     "ANSI (American National Standards Institute)\r\n"
     "     (single-byte Windows standard)\r\n"
     "ASCII (American Standard Code for\r\n"
     "      Information Interchange)\r\n"
     "      (single-byte character set)\r\n"
     "UTF8 (Unicode Transformation Format)\r\n"
     "     (multi-byte character set)\r\n"
     "Unicode (Universal Character Set)\r\n"
     "        (double-byte character set)\r\n"
     "\r\n"
     "Very large CSV and SDF files can also be processed,\r\n"
     "files larger than 4,3 gigabyte.\r\n"
     "\r\n"
     "All data can be selected by their data fields. The data\r\n"
     "of dBase files can also be selected by data records and\r\n"
     "sorted anew by data fields. Several dBase files can be\r\n"
     "concatenated into one file.\r\n"
     "\r\n"
     "The program is run from its window or from the command\r\n"
     "line. On the command line the paths follow the rules of\r\n"
     "the operating system and the file formats; they are\r\n"
     "separated by blanks and put in quotation marks when\r\n"
     "they contain blanks. With the wildcards '*' and '?'\r\n"
     "several files are processed at once. The push button\r\n"
     "'Save configuration' writes a configuration file of the\r\n"
     "current settings for later runs from the command line,\r\n"
     "always with the extension '.mcf' (MIRVANO configuration\r\n"
     "file).\r\n"
     "Syntax and examples:\r\n"
     "MIRVANO <input file> <output file> [<config. file>]\r\n"
     "MIRVANO c:\\post\\a.dbf c:\\post\\a.csv c:\\post\\d2c.mcf\r\n"
     "MIRVANO \"c:\\a b\\a.dbf\" \"c:\\c d\\b.csv\" \"c:\\e f\\d2c.mcf\"\r\n"
     "MIRVANO c:\\post\\*.dbf c:\\post\\*.csv c:\\post\\d2c.mcf\r\n"
     "\r\n"
     "Usually only the format of the input file and the\r\n"
     "wanted format of the output file need to be chosen. The\r\n"
     "common parameters are preset and can be changed.\r\n"
     "\r\n"
     "Proceed AS follows:\r\n"
     "1. If needed, concatenate several dBase files into a\r\n"
     "   new file.\r\n"
     "2. Open it or another dBase, CSV or SDF input file\r\n"
     "   with the push button 'Open input file'.\r\n"
     "3. Set all properties and selections that the data\r\n"
     "   format needs.\r\n"
     "4. Write the result with 'Write output file' into a\r\n"
     "   new output file."},
    {4, "keine", "none"},
    {5, "Eingabe-Datei mit Daten für Konvertierung öffnen", "Open intput file with data for conversion"},
    {6, "dBase-Dateien", "dBase files"},
    {7, "Fehler beim Öffnen der Eingabe-dBase-Datei", "Error when opening the input dBase file"},
    {8, "Keine Datenfelder in der Eingabe-dBase-Datei", "No data fields in the input dBase file"},
    {9, "Datei $ geöffnet", "File $ opened"},
    {10, "Es ist noch keine Eingabedatei geöffnet worden", "Still no input file was opened"},
    {11, "SDF-Dateien", "SDF files"},
    {12, "CSV-Dateien", "CSV files"},
    {13, "Ausgabe-Datei für konvertierte Daten öffnen", "Open output file for converted data"},
    {14, "Alle Dateien", "All files"},
    {15, "Eingabe- und Ausgabedateien dürfen nicht identisch sein", "Input and output files may not be identical"},
    {16, "Eine dBase-Datei muss die Extension \".dbf\" haben", "A Dbase file must have the extension \".dbf\""},
    {17, "Die Extension der gewählten Datei ist nicht zulässig", "The extension of the selected file is not permissible"},
    {18, "Bei aktiviertem Datenfeldfilter wurden keine Datenfelder gewählt", "With activated data field filter no data fields were selected"},
    {19, "Fehler beim Erzeugen der Ausgabe-dBase-Datei", "Error when creating the output dBase file"},
    {20, "Fehler beim Öffnen der Ausgabe-dBase-Datei", "Error when opening the output dBase file"},
    {21, "Datenstrukturen der dBase-Dateien sind nicht kompatibel", "Data structures of the dBase files are not compatible"},
    {22, "In eine ANSI-Datenbank kann nicht im OEM/ASCII-Format geschrieben werden", "Into an ANSI data base cannot be written in the OEM/ASCII format"},
    {23, "In eine OEM/ASCII-Datenbank kann nicht im ANSI-Format geschrieben werden", "Into an OEM/ASCII data base cannot be written in the ANSI format"},
    {24, "Fehler beim Erzeugen der SDF- oder CSV-Datei", "Error when creating the SDF or CSV file"},
    {25, "Fehler beim Öffnen der SDF- oder CSV-Datei", "Error when opening the SDF or CSV file"},
    {26, "Bei aktiviertem Datensatzfilter wurden keine Filterkriterien gewählt", "With activated data record filter no filter condition is selected"},
    {27, "Der Datensatzfilter konnte nicht aktiviert werden", "The data record filter could not be activated"},
    {28, "Fehler beim Erzeugen einer Indexdatei für die Sortierung", "Error when creating an index file for the sorting"},
    {29, "Bei aktivierter Sortierung wurden keine Sortierfelder gewählt", "With activated sorting no sort fields were selected"},
    {30, "$1 Datensätze in die Datei $2 konvertiert", "$1 data records converted into the file $2"},
    {31, "dBase-Dateien zum Verbinden selektieren", "Select dBase files for concatenating"},
    {32, "Es müssen mindestens zwei Dateien ausgewählt sein", "A minimum of two files must be selected"},
    {33, "Sollen die gewählten Dateien wirklich zusammengefügt werden?", "Are the selected files really to be concatenated?"},
    {34, "Zieldatei für die zu verbindenden Dateien öffnen", "Open Target file for the files to be concatenated"},
    {35, "Fehler beim Öffnen der Datei $", "Error when opening the file $"},
    {36, "Fehler beim Erzeugen der Datei $", "Error when creating the file $"},
    {37, "Datei $ verbunden", "File $ concatenated"},
    {38, "$1 Dateien in Datei $2 verbunden", "$1 files concatenated in file $2"},
    {39, "Der Filterstring ist korrekt", "The filter string is correct"},
    {40, "Die Syntax des Filterstrings ist falsch", "The syntax of the filter string is wrong"},
    {41, "Der Filterstring ist nicht logisch", "The filter string is not logical"},
    {42, "Fehler beim Erzeugen der Hilfedatei", "Error with creating the help file"},
    {43, "Die Hilfedatei kann nicht angezeigt werden", "The help file cannot be shown"},
    {44, "Die Hilfedatei ist nicht vorhanden", "The help file is missing "},
    {45, "Bei vorhandener Filterbedingung wurde der Datensatzfilter nicht aktiviert", "With existing filter condition the data record filter was not activated. "},
    {46, "Es ist noch keine Ausgabedatei geöffnet worden", "Still no output file was opened"},
    {47, "Fehler beim Lesen der Ausgabedatei", "Error while reading the output file"},
    {48, "Dateiformat:", "File format:"},
    {49, "Es werden nur 128 Kilobyte dargestellt!", "Only the first 128 kilobyte are shown!"},
    {50, "MIRVANO Konfigurationsdateien", "MIRVANO configuration files"},
    {51, "MIRVANO Konfigurationsdatei öffnen", "Open MIRVANO configuration file"},
    {52, "Fehler in der MIRVANO Konfigurationsdatei", "Error in the MIRVANO configuration file"},
    {53, "Anzahl Datenfelder in CSV-Datensätzen unterschiedlich", "Number of data fields in CSV records are different"},
    {54, "Analyse der Eingabedatei", "Analysis of the input file"},
    {55, "Optimierung der SDF-Datenfelder", "Optimization of the SDF data fields"},
    {56, "Übertragen der Daten in die Ausgabedatei", "Transfere of the data to the output file"},
    {58, "", ""},
    {59, "", ""},
    {63, "Fehler in der Struktur der SDF-Datei", "Error in the structure of the SDF file"},
    {64, "Eingabedat. analysieren", "Analyze input file"},
    {65, "Eingabedatei öffnen", "Open input file"},
    {66, "Zur Zeit besteht keine Verbindung zum Internet.", "Currently there is no connection to the Internet."},
    {67, "Die Kopfzeile der dBase-Datei nennt $1 Datensätze, vollständig enthalten und gelesen sind $2",
     "The header of the dBase file counts $1 records; $2 complete records are in the file and were read"},
    {68, "Die Ausgabedatei $ würde von mehr als einem Schritt geschrieben und wird nicht geschrieben",
     "The output file $ would be written by more than one step and is not written"},
    {69, "Die Ausgabedatei $ ist eine Eingabedatei dieses Aufrufs und wird nicht überschrieben",
     "The output file $ is an input file of this run and is not overwritten"},
    {70, "Die Konfigurationsdatei $ ist nicht vorhanden", "The configuration file $ does not exist"},
    {71, "Keine Datei passt zu $: es wurde nichts konvertiert", "No file matches $: nothing was converted"},
    {72, "Keine Eingabedatei angegeben: es wurde nichts konvertiert (Aufruf: mirvano Eingabe Ausgabe Konfigurationsdatei)",
     "No input file given: nothing was converted (usage: mirvano input output settings-file)"},
    {73, "Für $ ist keine Ausgabedatei angegeben: ohne Bildschirm wird nichts konvertiert",
     "No output file given for $: without a display nothing is converted"},
    {74, "Die Konvertierung von $ wurde abgebrochen", "The conversion of $ was cancelled"},
    {75, "Ein Datensatz wäre $1 Bytes lang; eine dBase-Datei fasst höchstens $2 Bytes je Datensatz",
     "A data record would be $1 bytes long; a dBase file holds at most $2 bytes a record"},
    {76, "$1 Datenfelder; eine dBase-Datei fasst höchstens $2 Datenfelder",
     "$1 data fields; a dBase file holds at most $2 data fields"},
    {77, "Das Datenfeld $1 hat den Typ $2, den eine neue dBase-Datei nicht aufnehmen kann",
     "The data field $1 has the type $2, which a new dBase file cannot hold"},
    {78, "Fehler beim Schreiben der Datei $", "Error when writing the file $"},
    {79, "Fehler beim Lesen der Eingabedatei $", "Error when reading the input file $"},
    {80, "Keines der Datenfelder kann in die Ausgabedatei geschrieben werden",
     "None of the data fields can be written to the output file"},
    {81, "Das Verbinden der Dateien wurde abgebrochen", "The concatenation of the files was cancelled"},
    {82, "Der Datensatzfilter konnte für keinen Datensatz ausgewertet werden",
     "The data record filter could not be evaluated for any data record"},
    {83, "die Datei ist nicht mehr vorhanden", "the file no longer exists"},
    {84, "Fehler beim Lesen der Eingabedatei", "Error while reading the input file"},
    {90, "$1 Zeichen wurden in der Ausgabedatei ersetzt (im Zeichensatz nicht vorhanden, oder ein Anführungszeichen, "
         "Trennzeichen oder Zeilenumbruch in einem Wert), das erste in Zeile $2 von $3",
     "$1 characters were replaced in the output file (missing from its character set, or a quote, separator or line "
     "break inside a value), the first in line $2 of $3"},
    {91, "$1 Zeichen wurden in der Ausgabedatei ersetzt (im Zeichensatz nicht vorhanden, oder ein Anführungszeichen, "
         "Trennzeichen oder Zeilenumbruch in einem Wert), das erste im Datensatz $2 von $3",
     "$1 characters were replaced in the output file (missing from its character set, or a quote, separator or line "
     "break inside a value), the first in record $2 of $3"},
    {92, "Zeile $1 der Eingabedatei ist länger als 1 MiB ohne Zeilenende; das Lesen wurde dort beendet",
     "Line $1 of the input file runs on for more than 1 MiB without a line end; the reading stopped there"},
    {93, "$1 alleinstehende Anführungszeichen wurden als Daten (Wiederholungszeichen) gelesen, das erste in Zeile $2 "
         "von $3; als Beginn eines Werts über die folgenden Zeilen gelesen ergäbe jedes ebenfalls ganze Datensätze",
     "$1 lone quotes were read as data (ditto marks), the first in line $2 of $3; read as the start of a value over "
     "the next lines each would also give whole records"},
    {97, "kein Datenfeld und keine Variable, die der Filter lesen kann: $", "no data field or variable the filter can read: $"},
    {98, "unbekannte Funktion $", "unknown function $"},
    {99, "fehlende oder falsche Argumente für $", "missing or wrong arguments for $"},
    {100, "die Operanden von $ passen nicht zusammen", "the operands of $ do not go together"},
    {101, "Die Spalten der SDF-Datei lassen sich nicht trennen, ohne einen Wert zu teilen: Zeile $",
     "The columns of the SDF file cannot be separated without splitting a value: line $"},
    {102, "Der Feldname $1 kommt mehrfach vor: die Ausgabedatei nennt das Datenfeld Nr. $2 $3",
     "The field name $1 occurs more than once: the output file names data field no. $2 $3"},
    {103, "Die Zeichensatzkennung $1 von $2 ist unbekannt: der Text wird als ANSI (1252) gelesen",
     "The code page byte $1 of $2 is unknown: the text is read as ANSI (1252)"},
    {104, "Die Zeichensatzdatei $1 nennt keinen bekannten Zeichensatz: der Text wird als ANSI (1252) gelesen",
     "The code page file $1 names no known code page: the text is read as ANSI (1252)"},
    {105, "Die Memodatei $ fehlt", "The memo file $ is missing"},
    {106, "Die Memodatei $ fehlt: die übrigen Datenfelder wurden ohne die Memofelder konvertiert",
     "The memo file $ is missing: the other data fields were converted without the memo fields"},
    {107, "Die Feldlängen von $ ergeben nicht die Datensatzlänge der Datei: sie wird nicht gelesen",
     "The field lengths of $ do not add up to its record length: the file is not read"},
    {108, "Der Wert, dessen Anführungszeichen in Zeile $1 der Eingabedatei steht, ist am Ende der Datei noch nicht "
          "geschlossen; die Datei wird nicht gelesen",
     "The value whose quote opens in line $1 of the input file is still open at the end of the file; the file is "
     "not read"},
    {94, "Die Eingabedatei ist in UTF-16 mit der höchstwertigen Stelle zuerst (big-endian) geschrieben; "
         "gelesen wird UTF-16 mit der niedrigstwertigen zuerst (little-endian)",
     "The input file is in big-endian UTF-16; the program reads little-endian UTF-16"},
    {115, "Der Wert $2 der Einstellung $1 in $3 enthält keines der Schlüsselwörter $4",
     "The value $2 of the setting $1 in $3 contains none of the keywords $4"},
    {116, "Die Ausgabedatei $ ist die Konfigurationsdatei dieses Aufrufs und wird nicht überschrieben",
     "The output file $ is the settings file of this run and is not overwritten"},
    {117, "Der Bildschirm $ kann nicht geöffnet werden: die Konvertierung läuft ohne Fenster",
     "The display $ cannot be opened: the conversion runs without a window"},
    {118, "Der Bildschirm $ kann nicht geöffnet werden: das Formular kann nicht angezeigt werden",
     "The display $ cannot be opened: the form cannot be shown"},
    {121, "Die Ausgabedatei $ ist schreibgeschützt und wird nicht überschrieben",
     "The output file $ is write-protected and is not overwritten"},
    {122, "Im Ordner $ kann keine temporäre Datei angelegt werden", "No temporary file can be created in the folder $"},
    {130, "Die Datei $ wird von einem anderen Lauf geschrieben: dieser Lauf wartet, bis sie frei ist",
     "The file $ is being written by another run: this run waits until it is free"},
    {131, "Die Datei $ wird von einem anderen Lauf geschrieben und wird nicht geöffnet",
     "The file $ is being written by another run and is not opened"},
    {132, "Die Ausgabedatei $1 gehört einem anderen Benutzer, und im Ordner $2 darf nur der Eigentümer einer Datei sie "
          "ersetzen (Sticky-Bit): sie wird nicht überschrieben",
     "The output file $1 belongs to another user, and in the folder $2 only a file's owner may replace it (sticky "
     "bit): it is not overwritten"},
    {133, "Das Warten auf die Datei $ wurde abgebrochen: sie wurde nicht geschrieben",
     "The wait for the file $ was cancelled: it was not written"},
    {134, "Die Ausgabedatei $ ist die Einstellungsdatei des Programms und wird nicht überschrieben",
     "The output file $ is the program's settings file and is not overwritten"},
    {135, "Diese Datenfelder haben einen Typ, den das Programm nicht in eine CSV- oder SDF-Datei schreibt, und fehlen "
          "in der Ausgabedatei: $",
     "These data fields are of a type the program does not write into a CSV or SDF file and are left out of the "
     "output file: $"},
    {136, "Durch das Signal $ beendet: eine laufende Konvertierung wurde zurückgenommen, ihre Ausgabedatei ist wie vorher",
     "Ended by the signal $: a conversion under way was taken back, its output file is as it was"},
    {137, "Die Verbindung zum Bildschirm $ ist abgebrochen: eine laufende Konvertierung wurde zurückgenommen, ihre "
          "Ausgabedatei ist wie vorher",
     "The connection to the display $ was lost: a conversion under way was taken back, its output file is as it was"},
    {138, "Durch das Signal $ beendet", "Ended by the signal $"},
    {139, "Die Datei $ wurde geändert, seit sie gelesen wurde: bitte neu öffnen",
     "The file $ has changed since it was read: open it again"},
    {140, "Die Verbindung zum Bildschirm $ ist abgebrochen", "The connection to the display $ was lost"},
    {141, "Der Name der Ausgabedatei $ hat die Form der temporären Dateien des Programms: sie wird nicht geschrieben",
     "The name of the output file $ has the shape of the program's temporary files: it is not written"},
    {142, "$1 Zahlen passen nicht in die Länge ihres Datenfelds und wurden als Sternchen geschrieben, die erste in "
          "Zeile $2 von $3",
     "$1 numbers do not fit the length of their field and were written as asterisks, the first in line $2 of $3"},
    {143, "$1 Zahlen passen nicht in die Länge ihres Datenfelds und wurden als Sternchen geschrieben, die erste im "
          "Datensatz $2 von $3",
     "$1 numbers do not fit the length of their field and were written as asterisks, the first in record $2 of $3"},
    {144, "Die Spalten der SDF-Datei lassen sich auf zwei Arten trennen, die jeden Wert ganz lassen: in Zeile $1 kann das "
          "Feld $2 in Spalte $3 oder in Spalte $4 beginnen",
     "The columns of the SDF file can be separated in two ways that keep every value whole: in line $1 the field $2 "
     "may begin in column $3 or in column $4"},
    {145, "Das Fenster wurde geschlossen: eine laufende Konvertierung wurde zurückgenommen, ihre Ausgabedatei ist wie "
          "vorher",
     "The window was closed: a conversion under way was taken back, its output file is as it was"},
    {146, "Die Einstellungen konnten nicht in $ gesichert werden", "The settings could not be saved in $"},
    {147, "Die Spalten der SDF-Datei lassen sich nicht trennen: eine Spalte hat kein Wort in der Kopfzeile; ihr Text "
          "fiele mit dem Wert daneben in ein Feld: Zeile $",
     "The columns of the SDF file cannot be separated: a column has no word in the header line; its text would fall "
     "into one field with the value beside it: line $"},
    {148, "Diese Einstellungen wurden nicht in $1 gesichert, da ihr Wert einen Zeilenumbruch enthält, den keine Zeile "
          "der Datei aufnehmen kann (die Datei behält für sie, was sie hatte; alle anderen Einstellungen sind gesichert): $2",
     "These settings were not saved in $1, as their value holds a line break, which no line of the file can hold (the "
     "file keeps what it held for them; every other setting was saved): $2"},
    {149, "Diese Einstellungen wurden nicht in $1 gesichert, da ihr Wert Bytes enthält, die kein UTF-8-Text sind, in "
          "dem die Datei geschrieben wird (die Datei behält für sie, was sie hatte; alle anderen Einstellungen sind "
          "gesichert): $2",
     "These settings were not saved in $1, as their value holds bytes that are no UTF-8 text, which the file is "
     "written in (the file keeps what it held for them; every other setting was saved): $2"},
    {150, "$1 weitere Eingabedateien wurden nicht geschrieben: ein Ausgabename ohne Platzhalter nimmt nur die erste "
          "Eingabedatei auf, $2",
     "$1 further input files were not written: an output name without wildcards takes only the first input file, $2"},
    {151, "Die Spalten der SDF-Datei lassen sich nicht trennen: die Zeilen lassen keine Lesart, in der jedes Feld seine "
          "Werte für sich hält: Zeile(n) $",
     "The columns of the SDF file cannot be separated: the lines leave no reading in which each field keeps its "
     "values apart: line(s) $"},
    {152, "Die Einstellungen wurden nicht gesichert: die Datei würde größer als 16 MiB, mehr als eine "
          "Konfigurationsdatei fassen kann ($)",
     "The settings were not saved: the file would become larger than 16 MiB, more than a configuration file may "
     "hold ($)"},
    {153, "$1: nicht gesichert, der Wert enthält einen Zeilenumbruch, den keine Zeile der Datei aufnehmen kann ($2 "
          "behält den alten Wert; alle anderen Einstellungen sind gesichert)",
     "$1: not saved, the value holds a line break, which no line of the file can hold ($2 keeps the old value; every "
     "other setting was saved)"},
    {154, "$1: nicht gesichert, der Wert enthält Bytes, die kein UTF-8-Text sind, in dem die Datei geschrieben wird ($2 "
          "behält den alten Wert; alle anderen Einstellungen sind gesichert)",
     "$1: not saved, the value holds bytes that are no UTF-8 text, which the file is written in ($2 keeps the old "
     "value; every other setting was saved)"},
    {155, "$ ist ein Ordner, keine Konfigurationsdatei", "$ is a folder, not a configuration file"},
    {156, "Die Konfigurationsdatei $ ist größer als 16 MiB, mehr als eine Konfigurationsdatei fassen kann",
     "The configuration file $ is larger than 16 MiB, more than a configuration file may hold"},
    {157, "Die Konfigurationsdatei $1 kann nicht gelesen werden: $2", "The configuration file $1 cannot be read: $2"},
    {158, "Die Einstellungen wurden nicht gesichert: die Datei ist schreibgeschützt ($)",
     "The settings were not saved: the file is write-protected ($)"},
    {159, "Die Einstellungen wurden nicht gesichert: $2 ($1)", "The settings were not saved: $2 ($1)"},
    {160, "$1 weitere Eingabedatei wurde nicht geschrieben: ein Ausgabename ohne Platzhalter nimmt nur die erste "
          "Eingabedatei auf, $2",
     "$1 further input file was not written: an output name without wildcards takes only the first input file, $2"},
    {161, "$1 weitere Eingabedateien wurden ebenfalls nicht geschrieben: ein Ausgabename ohne Platzhalter nimmt nur "
          "eine Eingabedatei auf",
     "$1 further input files were not written either: an output name without wildcards takes only one input file"},
    {162, "$1 weitere Eingabedatei wurde ebenfalls nicht geschrieben: ein Ausgabename ohne Platzhalter nimmt nur eine "
          "Eingabedatei auf",
     "$1 further input file was not written either: an output name without wildcards takes only one input file"},
    {163, "$ ist keine gewöhnliche Datei (eine benannte Pipe oder ein Gerät), keine Konfigurationsdatei",
     "$ is no plain file (a named pipe or a device), not a configuration file"},
    // Reasons the program adds to a message in brackets, worded in the message's language.
    {170, "an ihrer Stelle steht ein Ordner", "a directory stands in its place"},
    {171, "sie ist keine gewöhnliche Datei", "it is not a plain file"},
    {172, "$ kann nicht gelesen werden", "cannot read $"},
    {173, "$ hat keinen Tabellenkopf", "$ has no table header"},
    {174, "$1 Feldnamen weichen von ihren Wörtern in der Kopfzeile ab: $2 (Zeichen, die ein Feldname nicht fassen "
          "kann, entfernt, auf 10 Zeichen gekürzt oder, wo nichts blieb oder der Name vergeben war, durch F und die "
          "Nummer des Feldes ersetzt)",
     "$1 field names differ from their words in the header line: $2 (characters a field name cannot hold dropped, "
     "cut to 10 characters, or, where nothing was left or the name was taken, replaced by F and the field's number)"},
    {175, "$1 Feldname weicht von seinem Wort in der Kopfzeile ab: $2 (Zeichen, die ein Feldname nicht fassen kann, "
          "entfernt, auf 10 Zeichen gekürzt oder, wo nichts blieb oder der Name vergeben war, durch F und die Nummer "
          "des Feldes ersetzt)",
     "$1 field name differs from its word in the header line: $2 (characters a field name cannot hold dropped, cut "
     "to 10 characters, or, where nothing was left or the name was taken, replaced by F and the field's number)"},
    {176, "und $ weitere", "and $ more"},
    {177, "Das Zurücklesen der SDF-Datei kann abgelehnt werden: Felder der Breite 1, die Zeichen enthalten, haben in "
          "ihrer Kopfzeile keinen Namen ($1). Mit optimierten oder Blank-getrennten SDF-Datenfeldern geschrieben, lässt "
          "sie sich zurücklesen: $2",
     "Reading the SDF file back may be refused: fields of width 1 that hold characters have no name in its header "
     "line ($1). Written with the SDF data fields optimized or separated by blanks, it reads back: $2"},
    {178, "die Datei ließ sich nicht weiter lesen", "the file could not be read further"},
    {179, "In Zeile $1 der SDF-Datei läuft ein Wert der Tabelle über mehrere Zeilen; keine Spalte fester Breite kann "
          "ihn halten: exportieren Sie die Tabelle als CSV",
     "In line $1 of the SDF file a value of the table runs on over several lines, which no column of fixed width "
     "can hold: export the table as CSV"},
    {180, "In Zeile $1 der SDF-Datei stehen die Striche der Tabelle nicht unter denen ihrer Kopfzeile; keine Spalte "
          "fester Breite trennt ihre Werte: exportieren Sie die Tabelle als CSV",
     "In line $1 of the SDF file the bars of the table do not stand under those of its header line, so no column "
     "of fixed width parts its values: export the table as CSV"},
    {181, "In Zeile $1 der SDF-Datei geht die Kopfzeile mit weiteren Namen über einem eigenen Lineal weiter: jeder "
          "Datensatz läuft über mehrere Zeilen, und keine SDF-Zeile hält ihn: geben Sie den Bericht mit Zeilen aus, die "
          "einen Datensatz fassen (SQL*Plus: SET LINESIZE)",
     "In line $1 of the SDF file the header line goes on with more names over a ruler of their own: each record runs "
     "on over several lines, and no SDF line holds it: print the report with lines wide enough for a record "
     "(SQL*Plus: SET LINESIZE)"},
    {182, "In Zeile $1 der SDF-Datei beendet eine Zeilenzahl oder eine Schlusslinie die Tabelle, und weitere Zeilen "
          "folgen: die Datei hält mehr als eine Tabelle; wandeln Sie jede für sich um",
     "In line $1 of the SDF file a count of rows or a closing rule ends the table, and more lines follow: the file "
     "holds more than one table; convert each on its own"},
};

}  // namespace

// The span covers the whole array, one element per row, so its size is the number of rows and not
// the highest message number. The texts point at string literals that last for the whole run, so a
// caller may keep the span or any pointer taken from it.
std::span<const MessageText> messageTable() { return kMessages; }

// Looks up the number with a linear scan of the table, which is small enough that no index is
// kept; the scan does not depend on the order of the rows. Example: messageText(9, kEnglish) finds
// row 9 and returns "File $ opened", while messageText(9, 3) finds the same row but returns the
// empty text because 3 is neither language.
const char* messageText(int number, int language) {
    // The first row whose number matches decides the result; since each number has one row at
    // most, a second match cannot occur.
    for (const auto& m : kMessages) {
        // Once the row is found, the scan stops here whatever the language, so an unknown language
        // never goes on to search other rows.
        if (m.number == number) {
            // Compares against the two language constants explicitly rather than indexing by
            // language, so values such as 0 or 3 cannot reach past the two texts of the row.
            if (language == kGerman) return m.german;
            if (language == kEnglish) return m.english;
            // Unknown language for an existing number: callers get an empty text, not a null
            // pointer, so they can print or concatenate the result without checking it first.
            return "";
        }
    }
    // No row carries this number, as for 2 or 57, for zero, for negatives or for anything above
    // 182: the result is the same empty text that an unknown language gives, so callers cannot
    // tell these cases apart through messageText alone and use hasMessage when they need to.
    return "";
}

// Tells whether the table has a row for the number, independent of what the row holds. Example:
// hasMessage(58) is true even though messageText(58, kGerman) returns the empty text, and
// hasMessage(2) is false while messageText(2, kGerman) returns the same empty text.
bool hasMessage(int number) {
    // Same linear scan as messageText; it ignores the texts, so a row with empty texts still
    // counts as present.
    for (const auto& m : kMessages)
        if (m.number == number) return true;
    // Reached only when no row matched, which covers every number outside the table, including 0,
    // negative numbers and numbers above kMessageCount.
    return false;
}

}  // namespace ui
