// The message table in German (UTF-8), entry by entry as in English.
#include "frontend/messages.h"

// Supplies the German wording of the front end's numbered texts as one constant array of UTF-8
// string pointers. Code asks for a text by number, through message_text for the language in use or
// message_text_in for a chosen one; German has language index 3, so message_text_in(3, 9) gives
// "&Beenden". A number has to mean the same text in each language table, because callers such as
// frontend/open.cpp write the number directly. An entry can be reworded in place, but moving it
// changes what those callers show.
extern const char* const MESSAGES_DE[MESSAGE_COUNT] = {
    /* 0 */ "&Datei",
    /* 1 */ "Ö&ffnen und starten...\tStrg+O",
    /* 2 */ "Snapshot &speichern...\tAlt+S",
    /* 3 */ "Snapshot &laden...\tAlt+L",
    /* 4 */ "&ROM-Ordner...",
    /* 5 */ "Spr&ache",
    /* 6 */ "&Automatisch (Systemsprache)",
    /* 7 */ "&Einzelspiel-Version erstellen...",
    /* 8 */ "&Zurücksetzen\tF12",
    /* 9 */ "&Beenden",
    /* 10 */ "D&iskette",
    /* 11 */ "Diskette &einlegen (D64, G64, P64, D81)...",
    /* 12 */ "Diskette &mit Änderungen speichern...",
    /* 13 */ "Als &G64 speichern...",
    /* 14 */ "Schreib&schutz",
    /* 15 */ "&Auswerfen",
    /* 16 */ "Echtes &Laufwerk 1541/1581 (braucht das Laufwerks-ROM)",
    /* 17 */ "Echtes &Laufwerk 1541/1581",
    /* 18 */ "&Turbo beim Laden",
    /* 19 */ "&Kassette",
    /* 20 */ "Kassette &einlegen (TAP)...",
    /* 21 */ "&Wiedergabe",
    /* 22 */ "&Stopp",
    /* 23 */ "&Zurückspulen",
    /* 24 */ "Au&fnahme (Record + Play)",
    /* 25 */ "Kassette s&peichern...",
    /* 26 */ "&Modul",
    /* 27 */ "Modul &einstecken (CRT)...",
    /* 28 */ "&Freeze-Knopf\tF9",
    /* 29 */ "E&ntfernen",
    /* 30 */ "&Keine Speichererweiterung",
    /* 31 */ "REU 1750 (&512 KB)",
    /* 32 */ "1&6-MB-REU",
    /* 33 */ "&GeoRAM (512 KB)",
    /* 34 */ "Ma&schine",
    /* 35 */ "Joystick in Port &2",
    /* 36 */ "Joystick in Port &1",
    /* 37 */ "&Tastatur-Joystick\tF11",
    /* 38 */ "Tasten &umbelegen",
    /* 39 */ "&Standardtasten",
    /* 40 */ "Joystick hoch",
    /* 41 */ "Joystick runter",
    /* 42 */ "Joystick links",
    /* 43 */ "Joystick rechts",
    /* 44 */ "Joystick Feuer",
    /* 45 */ "Joystick Feuer 2",
    /* 46 */ "Commodore-Taste (C=)",
    /* 47 */ "Drücken Sie die Taste für: %ls\n"
            "\n"
            "Esc bricht ab.",
    /* 48 */ "&Höchstgeschwindigkeit\tF10",
    /* 49 */ "P&ause\tPause",
    /* 50 */ "Größe",
    /* 51 */ "&Vollbild\tAlt+Eingabe",
    /* 52 */ "&Hilfe",
    /* 53 */ "&Tasten...",
    /* 54 */ "Üb&er VYN",
    /* 55 */ "VYN-&Webseite...",
    /* 56 */ "Über VYN",
    /* 57 */ "VYN - Commodore-64-Emulator (PAL und NTSC)\n"
            "\n"
            "CPU 6510, VIC-II, SID und CIA (C64 und C64C), Laufwerke 1541 und 1581 taktgenau emuliert;\n"
            "Datasette, CRT-Module und Snapshots.",
    /* 58 */ "Die ROMs des C64 und der Laufwerke sind nicht enthalten.",
    /* 59 */ "Die ROMs des Commodore 64 und der Laufwerke sind urheberrechtlich geschützt; die Rechte liegen bei Commodore Business Machines.",
    /* 60 */ "Tastatur-Joystick AN (Port %d)  ·  F11: Tastatur  ·  Rechtsklick: Menü",
    /* 61 */ "Tastatur: jede Taste tippt auf dem C64  ·  F11: Joystick  ·  Rechtsklick: Menü",
    /* 62 */ "Zweiter Feuerknopf aktiv: %ls",
    /* 63 */ "VYN - Tasten",
    /* 64 */ "Tastatur: einfach tippen, VYN übersetzt die Zeichen.\n"
            "\n"
            "Eingabe = RETURN      Rücktaste/Entf = DEL      Einfg = INST\n"
            "Esc = RUN/STOP      Bild auf = RESTORE      Pos1 = HOME/CLR\n"
            "Tab = CTRL      Strg = Commodore-Taste\n"
            "F1-F8 = F1-F8 des C64      Pfeiltasten = Cursor\n"
            "\n"
            "Joystick: Ziffernblock (8 2 4 6 und Diagonalen), Feuer = 0 oder rechte Strg, zweiter Knopf = .\n"
            "Mit F11 werden die Pfeiltasten zum Joystick, Feuer auf der linken Strg und, in Spielen, die ihn nutzen,\n"
            "der zweite Knopf auf der linken Umschalttaste (Maschine > Tasten umbelegen).\n"
            "Gamepads funktionieren auch.\n"
            "\n"
            "Alt+S = Snapshot speichern      Alt+L = Snapshot laden      F9 = Modul-Freeze\n"
            "F10 = Höchstgeschwindigkeit      F12 = Zurücksetzen      Pause = Pause\n"
            "Alt+Eingabe = Vollbild      Rechtsklick = Optionen\n"
            "Ziehen Sie eine .prg-, .t64-, .d64-, .g64-, .p64-, .d81-, .tap-, .crt- oder .vyn-Datei auf das Fenster, um sie zu starten.",
    /* 65 */ "Wählen Sie den Ordner mit den C64-ROMs (basic, kernal, chargen).\n"
             "Der C64-Ordner von VICE geht auch (die Laufwerks-ROMs werden in DRIVES gesucht).\n"
             "Ist ein Ordner gewählt, nimmt VYN ihn statt seiner eingebauten freien ROMs.",
    /* 66 */ "Dieser Ordner enthält nicht alle drei ROMs:\n"
            "basic (8 KB), kernal (8 KB) und chargen (4 KB).",
    /* 67 */ "VYN läuft am besten mit den originalen ROMs des Commodore 64 (basic, kernal, chargen),\n"
             "die urheberrechtlich geschützt und nicht enthalten sind.\n"
             "\n"
             "Legen Sie sie in einen Ordner \"roms\" neben dem Programm, oder wählen Sie jetzt\n"
             "einen Ordner, der sie enthält (der C64-Ordner von VICE geht auch).\n"
             "\n"
             "Möchten Sie den Ordner jetzt wählen?\n"
             "Nein startet VYN mit seinen eigenen eingebauten freien ROMs.",
    /* 68 */ "Die Diskette in Laufwerk 8 wurde geändert.\n"
            "Möchten Sie die Änderungen in einer Datei speichern?",
    /* 69 */ "Die Datei kann nicht gelesen werden.",
    /* 70 */ "Zuerst werden die C64-ROMs gebraucht: Menü Datei > ROM-Ordner.",
    /* 71 */ "Dieser Modultyp wird noch nicht unterstützt.",
    /* 72 */ "Unbekanntes Format. VYN öffnet .prg-, .t64-, .d64-, .g64-, .p64-, .d81-,\n"
            ".tap- und .crt-Dateien sowie .vyn-Snapshots.",
    /* 73 */ "Die Diskette kann nicht gespeichert werden.",
    /* 74 */ "Die Kassette kann nicht gespeichert werden.",
    /* 75 */ "Der Snapshot kann nicht gespeichert werden.",
    /* 76 */ "Die ROMs des C64 (und der Laufwerke) auch in das Spiel packen?\n"
            "\n"
            "Ja: Die Datei läuft allein auf jedem PC.\n"
            "Nein: Beim Start sucht sie die ROMs wie VYN.\n"
            "\n"
            "Die ROMs sind urheberrechtlich geschützt: Eine Datei, die sie enthält, ist nur für den persönlichen Gebrauch bestimmt und darf nicht weitergegeben werden.",
    /* 77 */ "%ls wurde erstellt.\n"
            "\n"
            "Ein Doppelklick startet das Spiel in einem Fenster: Alt+Eingabe schaltet auf Vollbild, Rechtsklick öffnet die Optionen, Alt+F4 beendet.",
    /* 78 */ "Die Spieldatei kann nicht erstellt werden.",
    /* 79 */ "Das Spiel in dieser Datei ist beschädigt: Erstellen Sie sie mit VYN neu.",
    /* 80 */ "C64-Dateien",
    /* 81 */ "Disketten",
    /* 82 */ "Kassetten",
    /* 83 */ "Module",
    /* 84 */ "VYN-Snapshots",
    /* 85 */ "Programme",
    /* 86 */ "Alle Dateien",
    /* 87 */ "Die eingebauten freien ROMs von VYN laufen. Für volle Kompatibilität: Menü Datei > ROM-Ordner.",
};
