// The message table in Italian (UTF-8), entry by entry as in English.
#include "frontend/messages.h"

// Supplies the Italian wording of the front end's numbered texts. Italian is language index 0, the
// first table in the index order, yet it is not the fallback: an index outside 0 to 6 reads
// English. Thus message_text_in(0, 86) gives "Tutti i file", while message_text_in(7, 86) gives
// the English entry. The array holds only pointers to constant strings, so nothing has to be set
// up or freed, and the same number leads to the same message in each language.
extern const char* const MESSAGES_IT[MESSAGE_COUNT] = {
    /* 0 */ "&File",
    /* 1 */ "&Apri e avvia...\tCtrl+O",
    /* 2 */ "&Salva snapshot...\tAlt+S",
    /* 3 */ "Car&ica snapshot...\tAlt+L",
    /* 4 */ "Cartella &ROM...",
    /* 5 */ "Lin&gua",
    /* 6 */ "&Automatica (lingua del sistema)",
    /* 7 */ "Crea &versione a gioco singolo...",
    /* 8 */ "R&eset\tF12",
    /* 9 */ "Es&ci",
    /* 10 */ "&Disco",
    /* 11 */ "&Inserisci disco (D64, G64, P64, D81)...",
    /* 12 */ "&Salva disco con le modifiche...",
    /* 13 */ "Salva come &G64...",
    /* 14 */ "&Protezione da scrittura",
    /* 15 */ "&Espelli",
    /* 16 */ "&Drive reale 1541/1581 (serve la ROM del drive)",
    /* 17 */ "&Drive reale 1541/1581",
    /* 18 */ "&Turbo durante il caricamento",
    /* 19 */ "&Nastro",
    /* 20 */ "&Inserisci nastro (TAP)...",
    /* 21 */ "&Play",
    /* 22 */ "&Stop",
    /* 23 */ "&Riavvolgi",
    /* 24 */ "Re&gistra (Record + Play)",
    /* 25 */ "S&alva nastro...",
    /* 26 */ "&Cartuccia",
    /* 27 */ "&Inserisci cartuccia (CRT)...",
    /* 28 */ "Pulsante &Freeze\tF9",
    /* 29 */ "&Rimuovi",
    /* 30 */ "&Nessuna espansione di memoria",
    /* 31 */ "REU 1750 (&512 KB)",
    /* 32 */ "REU da 1&6 MB",
    /* 33 */ "&GeoRAM (512 KB)",
    /* 34 */ "&Macchina",
    /* 35 */ "Joystick nella porta &2",
    /* 36 */ "Joystick nella porta &1",
    /* 37 */ "Joystick da &tastiera\tF11",
    /* 38 */ "&Ridefinisci i tasti",
    /* 39 */ "Tasti pre&definiti",
    /* 40 */ "Joystick su",
    /* 41 */ "Joystick giù",
    /* 42 */ "Joystick sinistra",
    /* 43 */ "Joystick destra",
    /* 44 */ "Joystick fuoco",
    /* 45 */ "Joystick fuoco 2",
    /* 46 */ "Tasto Commodore (C=)",
    /* 47 */ "Premi il tasto per: %ls\n"
            "\n"
            "Esc annulla.",
    /* 48 */ "&Velocità massima\tF10",
    /* 49 */ "Pa&usa\tPausa",
    /* 50 */ "Dimensione",
    /* 51 */ "Sc&hermo intero\tAlt+Invio",
    /* 52 */ "&Aiuto",
    /* 53 */ "&Tasti...",
    /* 54 */ "Inf&ormazioni su VYN",
    /* 55 */ "Sito &web di VYN...",
    /* 56 */ "Informazioni su VYN",
    /* 57 */ "VYN - emulatore del Commodore 64 (PAL e NTSC)\n"
            "\n"
            "CPU 6510, VIC-II, SID e CIA (C64 e C64C), drive 1541 e 1581 emulati ciclo per ciclo;\n"
            "datasette, cartucce CRT e snapshot.",
    /* 58 */ "Le ROM del C64 e dei drive non sono incluse.",
    /* 59 */ "Le ROM del Commodore 64 e dei drive sono protette dal diritto d'autore di Commodore Business Machines.",
    /* 60 */ "Joystick da tastiera ATTIVO (porta %d)  ·  F11: tastiera  ·  clic destro: menu",
    /* 61 */ "Tastiera: ogni tasto scrive sul C64  ·  F11: joystick  ·  clic destro: menu",
    /* 62 */ "Secondo pulsante di fuoco attivo: %ls",
    /* 63 */ "VYN - Tasti",
    /* 64 */ "Tastiera: scrivi e basta, VYN traduce i caratteri.\n"
            "\n"
            "Invio = RETURN      Backspace/Canc = DEL      Ins = INST\n"
            "Esc = RUN/STOP      Pag su = RESTORE      Home = HOME/CLR\n"
            "Tab = CTRL      Ctrl = tasto Commodore\n"
            "F1-F8 = F1-F8 del C64      Frecce = cursore\n"
            "\n"
            "Joystick: tastierino numerico (8 2 4 6 e diagonali), fuoco = 0 o Ctrl destro, secondo pulsante = .\n"
            "Con F11 i tasti freccia diventano un joystick, fuoco sul Ctrl sinistro e, nei giochi che lo usano,\n"
            "il secondo pulsante sullo Shift sinistro (Macchina > Ridefinisci i tasti).\n"
            "Funzionano anche i gamepad.\n"
            "\n"
            "Alt+S = salva snapshot      Alt+L = carica snapshot      F9 = freeze della cartuccia\n"
            "F10 = velocità massima      F12 = reset      Pausa = pausa\n"
            "Alt+Invio = schermo intero      clic destro = opzioni\n"
            "Trascina un file .prg, .t64, .d64, .g64, .p64, .d81, .tap, .crt o .vyn sulla finestra per avviarlo.",
    /* 65 */ "Scegli la cartella con le ROM del C64 (basic, kernal, chargen).\n"
             "Va bene anche la cartella C64 di VICE (le ROM dei drive vengono cercate in DRIVES).\n"
             "Scelta una cartella, VYN la usa al posto delle sue ROM libere integrate.",
    /* 66 */ "Questa cartella non contiene tutte e tre le ROM:\n"
            "basic (8 KB), kernal (8 KB) e chargen (4 KB).",
    /* 67 */ "VYN funziona al meglio con le ROM originali del Commodore 64 (basic, kernal, chargen),\n"
             "protette dal diritto d'autore e non incluse.\n"
             "\n"
             "Mettile in una cartella \"roms\" accanto al programma, oppure scegli ora una cartella\n"
             "che le contiene (va bene anche la cartella C64 di VICE).\n"
             "\n"
             "Vuoi scegliere la cartella adesso?\n"
             "No avvia VYN con le sue ROM libere integrate.",
    /* 68 */ "Il disco nel drive 8 è stato modificato.\n"
            "Vuoi salvare le modifiche in un file?",
    /* 69 */ "Impossibile leggere il file.",
    /* 70 */ "Servono prima le ROM del C64: menu File > Cartella ROM.",
    /* 71 */ "Questo tipo di cartuccia non è ancora supportato.",
    /* 72 */ "Formato non riconosciuto. VYN apre i file .prg, .t64, .d64, .g64, .p64, .d81,\n"
            ".tap e .crt e gli snapshot .vyn.",
    /* 73 */ "Impossibile salvare il disco.",
    /* 74 */ "Impossibile salvare il nastro.",
    /* 75 */ "Impossibile salvare lo snapshot.",
    /* 76 */ "Includere nel gioco anche le ROM del C64 (e dei drive)?\n"
            "\n"
            "Sì: il file funziona da solo su qualsiasi PC.\n"
            "No: all'avvio cerca le ROM come fa VYN.\n"
            "\n"
            "Le ROM sono protette dal diritto d'autore: un file che le contiene è solo per uso personale e non deve essere distribuito.",
    /* 77 */ "Creato %ls.\n"
            "\n"
            "Fai doppio clic e il gioco parte in una finestra: Alt+Invio passa a schermo intero, il clic destro apre le opzioni, Alt+F4 esce.",
    /* 78 */ "Impossibile creare il file del gioco.",
    /* 79 */ "Il gioco contenuto in questo file è danneggiato: crealo di nuovo con VYN.",
    /* 80 */ "File C64",
    /* 81 */ "Dischi",
    /* 82 */ "Nastri",
    /* 83 */ "Cartucce",
    /* 84 */ "Snapshot VYN",
    /* 85 */ "Programmi",
    /* 86 */ "Tutti i file",
    /* 87 */ "Sono in uso le ROM libere integrate di VYN. Per la piena compatibilità: menu File > Cartella ROM.",
};
