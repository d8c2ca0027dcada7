// The message table in French (UTF-8), entry by entry as in English.
#include "frontend/messages.h"

// Supplies the French wording of the front end's numbered texts as an array of pointers to
// constant UTF-8 strings. It is the table of language index 2, so message_text_in(2, 52) gives
// "&Aide". Some entries are shown as they stand, while those with a placeholder pass through
// message_with_text or message_with_number first, which put in a name or a number. The entry
// numbers are shared with the other languages and with the calling code, so a translation may
// change the words of an entry but not its place or its placeholder.
extern const char* const MESSAGES_FR[MESSAGE_COUNT] = {
    /* 0 */ "&Fichier",
    /* 1 */ "&Ouvrir et lancer...\tCtrl+O",
    /* 2 */ "&Enregistrer un instantané...\tAlt+S",
    /* 3 */ "&Charger un instantané...\tAlt+L",
    /* 4 */ "Dossier des &ROM...",
    /* 5 */ "Lan&gue",
    /* 6 */ "&Automatique (langue du système)",
    /* 7 */ "Créer une version &jeu unique...",
    /* 8 */ "Réi&nitialiser\tF12",
    /* 9 */ "&Quitter",
    /* 10 */ "&Disque",
    /* 11 */ "&Insérer un disque (D64, G64, P64, D81)...",
    /* 12 */ "&Enregistrer le disque modifié...",
    /* 13 */ "Enregistrer en &G64...",
    /* 14 */ "&Protection en écriture",
    /* 15 */ "É&jecter",
    /* 16 */ "Lecteur &réel 1541/1581 (nécessite la ROM du lecteur)",
    /* 17 */ "Lecteur &réel 1541/1581",
    /* 18 */ "&Turbo pendant le chargement",
    /* 19 */ "&Cassette",
    /* 20 */ "&Insérer une cassette (TAP)...",
    /* 21 */ "&Lecture",
    /* 22 */ "&Stop",
    /* 23 */ "Re&mbobiner",
    /* 24 */ "En&registrer (Record + Play)",
    /* 25 */ "Enregistrer la c&assette...",
    /* 26 */ "Ca&rtouche",
    /* 27 */ "&Insérer une cartouche (CRT)...",
    /* 28 */ "Bouton &Freeze\tF9",
    /* 29 */ "&Retirer",
    /* 30 */ "&Aucune extension mémoire",
    /* 31 */ "REU 1750 (&512 Ko)",
    /* 32 */ "REU de 1&6 Mo",
    /* 33 */ "&GeoRAM (512 Ko)",
    /* 34 */ "&Machine",
    /* 35 */ "Joystick sur le port &2",
    /* 36 */ "Joystick sur le port &1",
    /* 37 */ "&Joystick au clavier\tF11",
    /* 38 */ "&Redéfinir les touches",
    /* 39 */ "Touches par &défaut",
    /* 40 */ "Joystick haut",
    /* 41 */ "Joystick bas",
    /* 42 */ "Joystick gauche",
    /* 43 */ "Joystick droite",
    /* 44 */ "Joystick tir",
    /* 45 */ "Joystick tir 2",
    /* 46 */ "Touche Commodore (C=)",
    /* 47 */ "Appuyez sur la touche pour : %ls\n"
            "\n"
            "Échap annule.",
    /* 48 */ "Vitesse &maximale\tF10",
    /* 49 */ "Pa&use\tPause",
    /* 50 */ "Taille",
    /* 51 */ "P&lein écran\tAlt+Entrée",
    /* 52 */ "&Aide",
    /* 53 */ "&Touches...",
    /* 54 */ "À &propos de VYN",
    /* 55 */ "Site &web de VYN...",
    /* 56 */ "À propos de VYN",
    /* 57 */ "VYN - émulateur du Commodore 64 (PAL et NTSC)\n"
            "\n"
            "CPU 6510, VIC-II, SID et CIA (C64 et C64C), lecteurs 1541 et 1581 émulés cycle par cycle ;\n"
            "lecteur de cassettes, cartouches CRT et instantanés.",
    /* 58 */ "Les ROM du C64 et des lecteurs ne sont pas incluses.",
    /* 59 */ "Les ROM du Commodore 64 et des lecteurs sont protégées par le droit d'auteur de Commodore Business Machines.",
    /* 60 */ "Joystick au clavier ACTIVÉ (port %d)  ·  F11 : clavier  ·  clic droit : menu",
    /* 61 */ "Clavier : chaque touche tape sur le C64  ·  F11 : joystick  ·  clic droit : menu",
    /* 62 */ "Second bouton de tir activé : %ls",
    /* 63 */ "VYN - Touches",
    /* 64 */ "Clavier : tapez simplement, VYN traduit les caractères.\n"
            "\n"
            "Entrée = RETURN      Retour arrière/Suppr = DEL      Inser = INST\n"
            "Échap = RUN/STOP      Page préc. = RESTORE      Début = HOME/CLR\n"
            "Tab = CTRL      Ctrl = touche Commodore\n"
            "F1-F8 = F1-F8 du C64      Flèches = curseur\n"
            "\n"
            "Joystick : pavé numérique (8 2 4 6 et diagonales), tir = 0 ou Ctrl droit, second bouton = .\n"
            "Avec F11, les flèches deviennent un joystick, tir sur Ctrl gauche et, dans les jeux qui en utilisent un,\n"
            "le second bouton sur Maj gauche (Machine > Redéfinir les touches).\n"
            "Les manettes fonctionnent aussi.\n"
            "\n"
            "Alt+S = enregistrer un instantané      Alt+L = charger un instantané      F9 = freeze de la cartouche\n"
            "F10 = vitesse maximale      F12 = réinitialisation      Pause = pause\n"
            "Alt+Entrée = plein écran      clic droit = options\n"
            "Déposez un fichier .prg, .t64, .d64, .g64, .p64, .d81, .tap, .crt ou .vyn sur la fenêtre pour le lancer.",
    /* 65 */ "Choisissez le dossier contenant les ROM du C64 (basic, kernal, chargen).\n"
             "Le dossier C64 de VICE convient aussi (les ROM des lecteurs sont cherchées dans DRIVES).\n"
             "Une fois un dossier choisi, VYN l'utilise à la place de ses ROM libres intégrées.",
    /* 66 */ "Ce dossier ne contient pas les trois ROM :\n"
            "basic (8 Ko), kernal (8 Ko) et chargen (4 Ko).",
    /* 67 */ "VYN fonctionne au mieux avec les ROM originales du Commodore 64 (basic, kernal, chargen),\n"
             "qui sont protégées par le droit d'auteur et ne sont pas incluses.\n"
             "\n"
             "Placez-les dans un dossier \"roms\" à côté du programme, ou choisissez maintenant\n"
             "un dossier qui les contient (le dossier C64 de VICE convient aussi).\n"
             "\n"
             "Voulez-vous choisir le dossier maintenant ?\n"
             "Non démarre VYN avec ses propres ROM libres intégrées.",
    /* 68 */ "Le disque du lecteur 8 a été modifié.\n"
            "Voulez-vous enregistrer les modifications dans un fichier ?",
    /* 69 */ "Impossible de lire le fichier.",
    /* 70 */ "Les ROM du C64 sont d'abord nécessaires : menu Fichier > Dossier des ROM.",
    /* 71 */ "Ce type de cartouche n'est pas encore pris en charge.",
    /* 72 */ "Format non reconnu. VYN ouvre les fichiers .prg, .t64, .d64, .g64, .p64, .d81,\n"
            ".tap et .crt et les instantanés .vyn.",
    /* 73 */ "Impossible d'enregistrer le disque.",
    /* 74 */ "Impossible d'enregistrer la cassette.",
    /* 75 */ "Impossible d'enregistrer l'instantané.",
    /* 76 */ "Mettre aussi les ROM du C64 (et des lecteurs) dans le jeu ?\n"
            "\n"
            "Oui : le fichier fonctionne seul sur n'importe quel PC.\n"
            "Non : au démarrage, il cherche les ROM comme VYN.\n"
            "\n"
            "Les ROM sont protégées par le droit d'auteur : un fichier qui les contient est réservé à un usage personnel et ne doit pas être distribué.",
    /* 77 */ "%ls a été créé.\n"
            "\n"
            "Double-cliquez dessus et le jeu démarre dans une fenêtre : Alt+Entrée passe en plein écran, le clic droit ouvre les options, Alt+F4 quitte.",
    /* 78 */ "Impossible de créer le fichier du jeu.",
    /* 79 */ "Le jeu contenu dans ce fichier est endommagé : recréez-le avec VYN.",
    /* 80 */ "Fichiers C64",
    /* 81 */ "Disques",
    /* 82 */ "Cassettes",
    /* 83 */ "Cartouches",
    /* 84 */ "Instantanés VYN",
    /* 85 */ "Programmes",
    /* 86 */ "Tous les fichiers",
    /* 87 */ "Les ROM libres intégrées de VYN sont en service. Pour une compatibilité complète : menu Fichier > Dossier des ROM.",
};
