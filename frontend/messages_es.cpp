// The message table in Spanish (UTF-8), entry by entry as in English.
#include "frontend/messages.h"

// Supplies the Spanish wording of the front end's numbered texts: menu labels, key help,
// questions, problem reports and the names of file types. The lookup functions pick this array
// when the language index is 4 and then take the entry at the requested number, so
// message_text_in(4, 81) gives "Discos". The strings are constant data that is ready before any
// code runs, and callers get text that they must not modify. The order of the entries is the
// contract with the other tables and with callers that name a number, such as 68 in
// frontend_confirm_disk_change.
extern const char* const MESSAGES_ES[MESSAGE_COUNT] = {
    /* 0 */ "&Archivo",
    /* 1 */ "&Abrir y ejecutar...\tCtrl+O",
    /* 2 */ "&Guardar instantánea...\tAlt+S",
    /* 3 */ "&Cargar instantánea...\tAlt+L",
    /* 4 */ "Carpeta de &ROM...",
    /* 5 */ "&Idioma",
    /* 6 */ "&Automático (idioma del sistema)",
    /* 7 */ "Crear versión de &juego único...",
    /* 8 */ "R&einiciar\tF12",
    /* 9 */ "&Salir",
    /* 10 */ "&Disco",
    /* 11 */ "&Insertar disco (D64, G64, P64, D81)...",
    /* 12 */ "&Guardar disco con los cambios...",
    /* 13 */ "Guardar como G&64...",
    /* 14 */ "&Protección contra escritura",
    /* 15 */ "&Expulsar",
    /* 16 */ "&Unidad real 1541/1581 (necesita la ROM de la unidad)",
    /* 17 */ "&Unidad real 1541/1581",
    /* 18 */ "&Turbo durante la carga",
    /* 19 */ "&Cinta",
    /* 20 */ "&Insertar cinta (TAP)...",
    /* 21 */ "Re&producir",
    /* 22 */ "&Detener",
    /* 23 */ "&Rebobinar",
    /* 24 */ "&Grabar (Record + Play)",
    /* 25 */ "Guardar &cinta...",
    /* 26 */ "Cart&ucho",
    /* 27 */ "&Insertar cartucho (CRT)...",
    /* 28 */ "Botón &Freeze\tF9",
    /* 29 */ "&Quitar",
    /* 30 */ "&Sin expansión de memoria",
    /* 31 */ "REU 1750 (&512 KB)",
    /* 32 */ "REU de 1&6 MB",
    /* 33 */ "&GeoRAM (512 KB)",
    /* 34 */ "&Máquina",
    /* 35 */ "Joystick en el puerto &2",
    /* 36 */ "Joystick en el puerto &1",
    /* 37 */ "Joystick con &teclado\tF11",
    /* 38 */ "&Redefinir teclas",
    /* 39 */ "Teclas &predeterminadas",
    /* 40 */ "Joystick arriba",
    /* 41 */ "Joystick abajo",
    /* 42 */ "Joystick izquierda",
    /* 43 */ "Joystick derecha",
    /* 44 */ "Joystick disparo",
    /* 45 */ "Joystick disparo 2",
    /* 46 */ "Tecla Commodore (C=)",
    /* 47 */ "Pulsa la tecla para: %ls\n"
            "\n"
            "Esc cancela.",
    /* 48 */ "&Velocidad máxima\tF10",
    /* 49 */ "Pa&usa\tPausa",
    /* 50 */ "Tamaño",
    /* 51 */ "Pantalla co&mpleta\tAlt+Intro",
    /* 52 */ "A&yuda",
    /* 53 */ "&Teclas...",
    /* 54 */ "&Acerca de VYN",
    /* 55 */ "Sitio &web de VYN...",
    /* 56 */ "Acerca de VYN",
    /* 57 */ "VYN - emulador del Commodore 64 (PAL y NTSC)\n"
            "\n"
            "CPU 6510, VIC-II, SID y CIA (C64 y C64C), unidades 1541 y 1581 emuladas ciclo a ciclo;\n"
            "datasette, cartuchos CRT e instantáneas.",
    /* 58 */ "Las ROM del C64 y de las unidades no están incluidas.",
    /* 59 */ "Las ROM del Commodore 64 y de las unidades están protegidas por los derechos de autor de Commodore Business Machines.",
    /* 60 */ "Joystick con teclado ACTIVADO (puerto %d)  ·  F11: teclado  ·  clic derecho: menú",
    /* 61 */ "Teclado: cada tecla escribe en el C64  ·  F11: joystick  ·  clic derecho: menú",
    /* 62 */ "Segundo botón de disparo activado: %ls",
    /* 63 */ "VYN - Teclas",
    /* 64 */ "Teclado: escribe sin más, VYN traduce los caracteres.\n"
            "\n"
            "Intro = RETURN      Retroceso/Supr = DEL      Insert = INST\n"
            "Esc = RUN/STOP      Re Pág = RESTORE      Inicio = HOME/CLR\n"
            "Tab = CTRL      Ctrl = tecla Commodore\n"
            "F1-F8 = F1-F8 del C64      Flechas = cursor\n"
            "\n"
            "Joystick: teclado numérico (8 2 4 6 y diagonales), disparo = 0 o Ctrl derecho, segundo botón = .\n"
            "Con F11 las flechas se convierten en un joystick, disparo en Ctrl izquierdo y, en los juegos que lo usan,\n"
            "el segundo botón en Mayús izquierda (Máquina > Redefinir teclas).\n"
            "Los mandos también funcionan.\n"
            "\n"
            "Alt+S = guardar instantánea      Alt+L = cargar instantánea      F9 = freeze del cartucho\n"
            "F10 = velocidad máxima      F12 = reiniciar      Pausa = pausa\n"
            "Alt+Intro = pantalla completa      clic derecho = opciones\n"
            "Suelta un archivo .prg, .t64, .d64, .g64, .p64, .d81, .tap, .crt o .vyn en la ventana para ejecutarlo.",
    /* 65 */ "Elige la carpeta con las ROM del C64 (basic, kernal, chargen).\n"
             "También sirve la carpeta C64 de VICE (las ROM de las unidades se buscan en DRIVES).\n"
             "Elegida una carpeta, VYN la usa en lugar de sus ROM libres integradas.",
    /* 66 */ "Esta carpeta no contiene las tres ROM:\n"
            "basic (8 KB), kernal (8 KB) y chargen (4 KB).",
    /* 67 */ "VYN funciona mejor con las ROM originales del Commodore 64 (basic, kernal, chargen),\n"
             "que tienen derechos de autor y no están incluidas.\n"
             "\n"
             "Ponlas en una carpeta \"roms\" junto al programa, o elige ahora una carpeta\n"
             "que las contenga (también sirve la carpeta C64 de VICE).\n"
             "\n"
             "¿Quieres elegir la carpeta ahora?\n"
             "No inicia VYN con sus propias ROM libres integradas.",
    /* 68 */ "El disco de la unidad 8 se ha modificado.\n"
            "¿Quieres guardar los cambios en un archivo?",
    /* 69 */ "No se puede leer el archivo.",
    /* 70 */ "Primero hacen falta las ROM del C64: menú Archivo > Carpeta de ROM.",
    /* 71 */ "Este tipo de cartucho todavía no es compatible.",
    /* 72 */ "Formato no reconocido. VYN abre archivos .prg, .t64, .d64, .g64, .p64, .d81,\n"
            ".tap y .crt e instantáneas .vyn.",
    /* 73 */ "No se puede guardar el disco.",
    /* 74 */ "No se puede guardar la cinta.",
    /* 75 */ "No se puede guardar la instantánea.",
    /* 76 */ "¿Incluir también las ROM del C64 (y de las unidades) en el juego?\n"
            "\n"
            "Sí: el archivo funciona por sí solo en cualquier PC.\n"
            "No: al iniciarse busca las ROM como hace VYN.\n"
            "\n"
            "Las ROM tienen derechos de autor: un archivo que las contiene es solo para uso personal y no debe distribuirse.",
    /* 77 */ "Se ha creado %ls.\n"
            "\n"
            "Haz doble clic y el juego se inicia en una ventana: Alt+Intro cambia a pantalla completa, el clic derecho abre las opciones, Alt+F4 sale.",
    /* 78 */ "No se puede crear el archivo del juego.",
    /* 79 */ "El juego de este archivo está dañado: vuelve a crearlo con VYN.",
    /* 80 */ "Archivos de C64",
    /* 81 */ "Discos",
    /* 82 */ "Cintas",
    /* 83 */ "Cartuchos",
    /* 84 */ "Instantáneas de VYN",
    /* 85 */ "Programas",
    /* 86 */ "Todos los archivos",
    /* 87 */ "Se usan las ROM libres integradas de VYN. Para una compatibilidad completa: menú Archivo > Carpeta de ROM.",
};
