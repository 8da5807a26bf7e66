<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>ListPorts</name>
    <message>
        <source>parallel port %1 at %2</source>
        <translation>puerto paralelo %1 en %2</translation>
    </message>
    <message>
        <source>%1, without its device: load ppdev (sudo modprobe ppdev)</source>
        <translation>%1, sin su dispositivo: cargue ppdev (sudo modprobe ppdev)</translation>
    </message>
    <message>
        <source>GPIO chip %1, which cannot be read: %2</source>
        <translation>chip GPIO %1, que no se puede leer: %2</translation>
    </message>
    <message>
        <source>GPIO chip %1 [%2], 1 line (offset 0)</source>
        <translation>chip GPIO %1 [%2], 1 línea (desplazamiento 0)</translation>
    </message>
    <message>
        <source>GPIO chip %1 [%2], %3 lines (offsets 0 to %4)</source>
        <translation>chip GPIO %1 [%2], %3 líneas (desplazamientos de 0 a %4)</translation>
    </message>
    <message>
        <source>USB relay module at %1, which cannot be read: %2</source>
        <translation>módulo de relés USB de %1, que no se puede leer: %2</translation>
    </message>
    <message>
        <source>USB relay module %1 at %2</source>
        <translation>módulo de relés USB %1 en %2</translation>
    </message>
    <message>
        <source>USB relay module %1 at %2, %3 relays</source>
        <translation>módulo de relés USB %1 en %2, %3 relés</translation>
    </message>
    <message>
        <source>FTDI chip %1 at %2</source>
        <translation>chip FTDI %1 en %2</translation>
    </message>
    <message>
        <source>What this machine can drive, each with the --port value that selects it:
</source>
        <translation>Lo que esta máquina puede manejar, cada cosa con el valor de --port que la elige:
</translation>
    </message>
    <message>
        <source>the virtual port: each byte on standard output</source>
        <translation>el puerto virtual: cada byte en la salida estándar</translation>
    </message>
    <message>
        <source>No parallel port: no parallel-port driver is loaded (sudo modprobe parport_pc ppdev).
</source>
        <translation>Ningún puerto paralelo: no hay cargado ningún controlador de puerto paralelo (sudo modprobe parport_pc ppdev).
</translation>
    </message>
    <message>
        <source>No parallel port: the kernel lists none.
</source>
        <translation>Ningún puerto paralelo: el núcleo no lista ninguno.
</translation>
    </message>
    <message>
        <source>No GPIO chip.
</source>
        <translation>Ningún chip GPIO.
</translation>
    </message>
    <message>
        <source>LINES: 1 to 8 offsets or line names, red first (gpioinfo lists the names).
</source>
        <translation>LINES: de 1 a 8 desplazamientos o nombres de línea, la roja primero (gpioinfo lista los nombres).
</translation>
    </message>
    <message>
        <source>Without --port: nothing runs, as %1.
</source>
        <translation>Sin --port: no se ejecuta nada, pues %1.
</translation>
    </message>
    <message>
        <source>Without --port: %1, as set in %2.
</source>
        <translation>Sin --port: %1, según %2.
</translation>
    </message>
    <message>
        <source>Without --port: the parallel port at 0x378 (no port is set in %1).
</source>
        <translation>Sin --port: el puerto paralelo en 0x378 (no hay puerto fijado en %1).
</translation>
    </message>
</context>
<context>
    <name>NoDisplay</name>
    <message>
        <source>No display to show the window on (%1). Start Pupitre on the desktop, or through ssh -X; or run it without a window, with QT_QPA_PLATFORM=offscreen pupitre ..., which drives the port as usual until Ctrl+C.</source>
        <translation>No hay pantalla en la que mostrar la ventana (%1). Inicie Pupitre en el escritorio, o por ssh -X; o ejecútelo sin ventana, con QT_QPA_PLATFORM=offscreen pupitre ..., que maneja el puerto como siempre hasta Ctrl+C.</translation>
    </message>
</context>
<context>
    <name>Options</name>
    <message>
        <source>--port given more than once</source>
        <translation>--port dado más de una vez</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>opción desconocida «%1»</translation>
    </message>
    <message>
        <source>unexpected argument &apos;%1&apos;</source>
        <translation>argumento inesperado «%1»</translation>
    </message>
    <message>
        <source>Usage: pupitre [--port=PORT]
Try &apos;pupitre --help&apos; for more information.
</source>
        <translation>Uso: pupitre [--port=PUERTO]
Pruebe «pupitre --help» para más información.
</translation>
    </message>
    <message>
        <source>Usage: pupitre [--port=PORT]
A control panel for a board of three lamps on a parallel port or on GPIO
lines: a running light (red, yellow, green) whose direction and speed the
window sets.

Without options it drives the kernel&apos;s parallel port at 0x378 (the first
parallel port) through its ppdev device.

Options:
  --port=PORT   drive PORT instead:
                  a ppdev device such as /dev/parport1 (a port elsewhere);
                  - for a virtual port, which prints each byte as the port
                    would receive it, one line a step, on standard output:
                    &quot;0x378 0x01&quot; (address, then the byte, in hex);
                  gpio:CHIP:LINES[:active-low] for lamps on GPIO lines:
                    CHIP is a path (/dev/gpiochip0), a name (gpiochip0)
                    or a label, as gpiodetect prints it (labels stay the
                    same when the kernel numbers the chips anew);
                    LINES are 1 to 8 offsets or line names, red first,
                    then yellow, then green; active-low for boards
                    whose lamps light on a low level (many relay boards)
  -h, --help    show this help and exit
      --version show the version and exit

Data lines: red D0 (pin 2), yellow D1 (pin 3), green D2 (pin 4); ground on
pins 18-25.

On a Raspberry Pi, lamps on GPIO17, GPIO27 and GPIO22 (header pins 11, 13
and 15; ground on pin 9):
  pupitre --port=gpio:pinctrl-bcm2711:GPIO17,GPIO27,GPIO22
with the label of the header&apos;s chip (gpiodetect lists them):
pinctrl-bcm2835 on a Pi 1 to 3 or Zero, pinctrl-bcm2711 on a Pi 4 or 400,
pinctrl-rp1 on a Pi 5.

Exit status: 0 when the window is closed, 1 when the port or the program
fails (the message says why), 2 for a bad command line.
</source>
        <translation>Uso: pupitre [--port=PUERTO]
Un pupitre de mando para un tablero de tres lámparas en un puerto paralelo o
en líneas GPIO: una luz que recorre las lámparas (roja, amarilla, verde) con el
sentido y la velocidad que fija la ventana.

Sin opciones maneja el puerto paralelo del núcleo en 0x378 (el primer puerto
paralelo) a través de su dispositivo ppdev.

Opciones:
  --port=PUERTO manejar PUERTO en su lugar:
                  un dispositivo ppdev como /dev/parport1 (un puerto en otra
                    dirección);
                  - para un puerto virtual, que escribe cada byte tal como
                    lo recibiría el puerto, una línea por paso, en la salida
                    estándar: &quot;0x378 0x01&quot; (dirección y byte, en hexadecimal);
                  gpio:CHIP:LÍNEAS[:active-low] para lámparas en líneas GPIO:
                    CHIP es una ruta (/dev/gpiochip0), un nombre (gpiochip0)
                    o una etiqueta tal como la muestra gpiodetect (las
                    etiquetas no cambian cuando el núcleo vuelve a numerar
                    los chips);
                    LÍNEAS son de 1 a 8 desplazamientos o nombres de línea,
                    la roja primero, después la amarilla y la verde;
                    active-low para tableros cuyas lámparas se encienden con
                    nivel bajo (muchos tableros de relés)
  -h, --help    mostrar esta ayuda y salir
      --version mostrar la versión y salir

Líneas de datos: roja D0 (patilla 2), amarilla D1 (patilla 3), verde D2
(patilla 4); masa en las patillas 18-25.

En una Raspberry Pi, lámparas en GPIO17, GPIO27 y GPIO22 (patillas 11, 13 y 15
del conector; masa en la patilla 9):
  pupitre --port=gpio:pinctrl-bcm2711:GPIO17,GPIO27,GPIO22
con la etiqueta del chip del conector (gpiodetect las enumera):
pinctrl-bcm2835 en una Pi 1 a 3 o Zero, pinctrl-bcm2711 en una Pi 4 o 400,
pinctrl-rp1 en una Pi 5.

Estado de salida: 0 cuando se cierra la ventana, 1 cuando falla el puerto o el
programa (el mensaje dice por qué), 2 para una línea de órdenes incorrecta.
</translation>
    </message>
    <message>
        <source>--port needs a value: a device such as /dev/parport1, gpio:CHIP:LINES, usbrelay, ftdi, or -</source>
        <translation>--port necesita un valor: un dispositivo como /dev/parport1, gpio:CHIP:LÍNEAS, usbrelay, ftdi, o -</translation>
    </message>
    <message>
        <source>--port=usbrelay: a relay is missing: give relay numbers separated by commas, as in --port=usbrelay::1,2,3</source>
        <translation>--port=usbrelay: falta un relé: dé números de relé separados por comas, como en --port=usbrelay::1,2,3</translation>
    </message>
    <message>
        <source>--port=usbrelay: &apos;%1&apos; is not a relay: relays are numbered 1 to 8</source>
        <translation>--port=usbrelay: &apos;%1&apos; no es un relé: los relés se numeran del 1 al 8</translation>
    </message>
    <message>
        <source>--port=usbrelay: relay %1 is named twice: give each lamp a relay of its own</source>
        <translation>--port=usbrelay: el relé %1 se nombra dos veces: dé a cada lámpara un relé propio</translation>
    </message>
    <message>
        <source>--port=usbrelay: at most 8 relays, one for each bit of the byte</source>
        <translation>--port=usbrelay: como mucho 8 relés, uno por cada bit del byte</translation>
    </message>
    <message>
        <source>--port=usbrelay: &apos;%1&apos; is not understood: write usbrelay, usbrelay:SERIAL, usbrelay:SERIAL:RELAYS or usbrelay::RELAYS</source>
        <translation>--port=usbrelay: no se entiende &apos;%1&apos;: escriba usbrelay, usbrelay:SERIE, usbrelay:SERIE:RELÉS o usbrelay::RELÉS</translation>
    </message>
    <message>
        <source>--port=ftdi: &apos;%1&apos; names no FTDI chip: write ftdi, ftdi:SERIAL, ftdi:d:BUS/DEV, ftdi:i:VENDOR:PRODUCT[:INDEX] or ftdi:s:VENDOR:PRODUCT:SERIAL</source>
        <translation>--port=ftdi: &apos;%1&apos; no nombra ningún chip FTDI: escriba ftdi, ftdi:SERIE, ftdi:d:BUS/DISP, ftdi:i:FABRICANTE:PRODUCTO[:ÍNDICE] o ftdi:s:FABRICANTE:PRODUCTO:SERIE</translation>
    </message>
    <message>
        <source>
USB boards:
  --port=usbrelay[:SERIAL][:RELAYS]
                a USB HID relay module (USBRelay1 to USBRelay8, 16c0:05df):
                the one with that serial, or the only one; lamps on relays
                1, 2, 3, or on the RELAYS named, red first (usbrelay::4,3,2)
  --port=ftdi[:DEVICE]
                an FTDI chip in bit-bang mode (FT232R, FT245R, FT-X): DEVICE
                is a serial number, d:BUS/DEV, i:VENDOR:PRODUCT[:INDEX] or
                s:VENDOR:PRODUCT:SERIAL, else the only one; lamps on D0, D1,
                D2 (TXD, RXD, RTS# on an FT232R); its /dev/ttyUSB* is gone
                while Pupitre runs
</source>
        <translation>
Placas USB:
  --port=usbrelay[:SERIE][:RELÉS]
                un módulo de relés USB HID (USBRelay1 a USBRelay8, 16c0:05df):
                el que tiene ese número de serie, o el único; lámparas en los
                relés 1, 2, 3, o en los RELÉS nombrados, la roja primero
                (usbrelay::4,3,2)
  --port=ftdi[:DISPOSITIVO]
                un chip FTDI en modo bit-bang (FT232R, FT245R, FT-X):
                DISPOSITIVO es un número de serie, d:BUS/DISP,
                i:FABRICANTE:PRODUCTO[:ÍNDICE] o s:FABRICANTE:PRODUCTO:SERIE,
                si no el único; lámparas en D0, D1, D2 (TXD, RXD, RTS# en un
                FT232R); su /dev/ttyUSB* desaparece mientras Pupitre funciona
</translation>
    </message>
    <message>
        <source>
Real-time scheduling:
  --no-realtime leave the step clock&apos;s scheduling as it is (so does
                PUPITRE_NO_REALTIME=1 in the environment); by default it
                asks for real-time scheduling (SCHED_RR, priority 3)
                where the system grants it (root, an RLIMIT_RTPRIO from
                limits.conf, or rtkit), so that the lamps keep time on
                a busy machine
</source>
        <translation>
Planificación en tiempo real:
  --no-realtime deja la planificación del reloj de pasos como está (lo
                mismo hace PUPITRE_NO_REALTIME=1 en el entorno); por omisión
                pide planificación en tiempo real (SCHED_RR, prioridad 3)
                donde el sistema la concede (root, un RLIMIT_RTPRIO de
                limits.conf, o rtkit), para que las lámparas lleguen a
                tiempo en una máquina ocupada
</translation>
    </message>
    <message>
        <source>--remember needs the port to remember, as in --port=gpio:gpiochip0:17,27,22 --remember</source>
        <translation>--remember necesita el puerto que recordar, como en --port=gpio:gpiochip0:17,27,22 --remember</translation>
    </message>
    <message>
        <source>the port set in %1 (port=%2): %3</source>
        <translation>el puerto fijado en %1 (port=%2): %3</translation>
    </message>
    <message>
        <source>
The port without --port, and what can be driven:
  --list-ports  list the parallel ports, GPIO chips and boards of this
                machine, each with the --port value that selects it
  --remember    with --port: once the port has been driven, keep it as the
                port to drive without --port (for the menu&apos;s Pupitre)
Without --port, Pupitre drives the port set by a line port=PORT in
~/.config/pupitre/pupitre.conf, or for every user in
/etc/xdg/pupitre/pupitre.conf; without either, the port at 0x378.
</source>
        <translation>
El puerto sin --port, y lo que se puede manejar:
  --list-ports  lista los puertos paralelos, chips GPIO y placas de esta
                máquina, cada uno con el valor de --port que lo elige
  --remember    con --port: en cuanto el puerto se ha manejado, lo guarda como
                el puerto que se maneja sin --port (para Pupitre en el menú)
Sin --port, Pupitre maneja el puerto fijado por una línea port=PUERTO en
~/.config/pupitre/pupitre.conf, o para todos los usuarios en
/etc/xdg/pupitre/pupitre.conf; sin ninguno de los dos, el puerto en 0x378.
</translation>
    </message>
</context>
<context>
    <name>PortMessages</name>
    <message>
        <source>%1 [%2] (%3 lines)</source>
        <translation>%1 [%2] (%3 líneas)</translation>
    </message>
    <message>
        <source>%1 (unreadable: %2)</source>
        <translation>%1 (ilegible: %2)</translation>
    </message>
    <message>
        <source>No GPIO chip %1: this machine has no GPIO chip. Connect the board or USB bridge and load its driver, or use --port=- for a virtual port.</source>
        <translation>No hay chip GPIO %1: esta máquina no tiene ningún chip GPIO. Conecte la placa o el puente USB y cargue su controlador, o use --port=- para un puerto virtual.</translation>
    </message>
    <message>
        <source>No GPIO chip %1: this machine has %2. Name one of them by its label, which stays the same when the kernel numbers the chips anew, as in --port=gpio:%3:%4.</source>
        <translation>No hay chip GPIO %1: esta máquina tiene %2. Nombre uno de ellos por su etiqueta, que no cambia cuando el núcleo vuelve a numerar los chips, como en --port=gpio:%3:%4.</translation>
    </message>
    <message>
        <source>The chip may be one of those this user may not read: see PERMISSIONS in &apos;man pupitre&apos;.</source>
        <translation>El chip puede ser uno de los que este usuario no puede leer: vea PERMISOS en «man pupitre».</translation>
    </message>
    <message>
        <source>More than one GPIO chip has the label %1: %2. Name the one you mean by its name or path instead, as %3 or /dev/%3.</source>
        <translation>Más de un chip GPIO tiene la etiqueta %1: %2. Nombre el que quiere por su nombre o su ruta, como %3 o /dev/%3.</translation>
    </message>
    <message>
        <source>%1 on the GPIO chip %2 is offset %3 and also the name of line %4: in --port, write the name in double quotes (%5) for line %4, or %6 for offset %3.</source>
        <translation>%1 en el chip GPIO %2 es el desplazamiento %3 y también el nombre de la línea %4: en --port, escriba el nombre entre comillas dobles (%5) para la línea %4, o %6 para el desplazamiento %3.</translation>
    </message>
    <message>
        <source>The GPIO chip %1 has %2 lines named %3, offsets %4: give the offset of the one you mean.</source>
        <translation>El chip GPIO %1 tiene %2 líneas llamadas %3, desplazamientos %4: dé el desplazamiento de la que quiere.</translation>
    </message>
    <message>
        <source>Permission denied on %1: the GPIO chips belong to root unless a group may use them. Join that group (gpio on Raspberry Pi OS: sudo adduser $USER gpio, then log in again); on Debian, first install the udev rule %2 as &apos;man pupitre&apos; explains.</source>
        <translation>Permiso denegado en %1: los chips GPIO pertenecen a root salvo que un grupo pueda usarlos. Únase a ese grupo (gpio en Raspberry Pi OS: sudo adduser $USER gpio, y vuelva a iniciar la sesión); en Debian, instale antes la regla udev %2 como explica «man pupitre».</translation>
    </message>
    <message>
        <source>%1 is a folder, not a GPIO chip</source>
        <translation>%1 es una carpeta, no un chip GPIO</translation>
    </message>
    <message>
        <source>%1 is not a GPIO chip</source>
        <translation>%1 no es un chip GPIO</translation>
    </message>
    <message>
        <source>%1: name a GPIO chip by its path (/dev/gpiochip0), its name (gpiochip0) or its label (gpiodetect lists them), or use --port=- for a virtual port.</source>
        <translation>%1: nombre un chip GPIO por su ruta (/dev/gpiochip0), su nombre (gpiochip0) o su etiqueta (gpiodetect las enumera), o use --port=- para un puerto virtual.</translation>
    </message>
    <message>
        <source>The GPIO chip&apos;s name is too long to be a device: %1.</source>
        <translation>El nombre del chip GPIO es demasiado largo para ser un dispositivo: %1.</translation>
    </message>
    <message>
        <source>The GPIO chip %1 is not there (its hardware or driver has gone away).</source>
        <translation>El chip GPIO %1 no está (su hardware o su controlador ha desaparecido).</translation>
    </message>
    <message>
        <source>Cannot open the GPIO chip %1: %2.</source>
        <translation>No se puede abrir el chip GPIO %1: %2.</translation>
    </message>
    <message>
        <source>Cannot read line %1 of the GPIO chip %2: %3.</source>
        <translation>No se puede leer la línea %1 del chip GPIO %2: %3.</translation>
    </message>
    <message>
        <source>The GPIO chip %1 has no line %2: it has %3 lines, offsets 0 to %4.</source>
        <translation>El chip GPIO %1 no tiene línea %2: tiene %3 líneas, desplazamientos de 0 a %4.</translation>
    </message>
    <message>
        <source>The GPIO chip %1 has no line named %2: none of its %3 lines has a name, so give offsets from 0 to %4.</source>
        <translation>El chip GPIO %1 no tiene ninguna línea llamada %2: ninguna de sus %3 líneas tiene nombre, así que dé desplazamientos de 0 a %4.</translation>
    </message>
    <message>
        <source>The GPIO chip %1 has no line named %2: it has %3 lines, named %4%5 (or give offsets from 0 to %6).</source>
        <translation>El chip GPIO %1 no tiene ninguna línea llamada %2: tiene %3 líneas, llamadas %4%5 (o dé desplazamientos de 0 a %6).</translation>
    </message>
    <message>
        <source>Line %1 of the GPIO chip %2 is given twice in --port: give each lamp a line of its own.</source>
        <translation>La línea %1 del chip GPIO %2 aparece dos veces en --port: dé a cada lámpara una línea propia.</translation>
    </message>
    <message>
        <source>%1 [%2]</source>
        <translation>%1 [%2]</translation>
    </message>
    <message>
        <source>The lamps&apos; byte %1 sets bit %2, but --port names %3 GPIO lines (bits 0 to %4): name one line for each lamp.</source>
        <translation>El byte de las lámparas %1 activa el bit %2, pero --port nombra %3 líneas GPIO (bits 0 a %4): nombre una línea para cada lámpara.</translation>
    </message>
    <message>
        <source>Setting the GPIO lines of the chip %1 failed: %2.</source>
        <translation>Falló la escritura de las líneas GPIO del chip %1: %2.</translation>
    </message>
    <message>
        <source>The GPIO chip %1 would not give lines %2 as outputs: %3.</source>
        <translation>El chip GPIO %1 no quiso dar las líneas %2 como salidas: %3.</translation>
    </message>
    <message>
        <source>another program or a driver</source>
        <translation>otro programa o un controlador</translation>
    </message>
    <message>
        <source>a holder without a name (most often the kernel, for a hog)</source>
        <translation>un poseedor sin nombre (casi siempre el núcleo, por un hog)</translation>
    </message>
    <message>
        <source>&quot;%1&quot;</source>
        <translation>«%1»</translation>
    </message>
    <message>
        <source>Line %1</source>
        <translation>La línea %1</translation>
    </message>
    <message>
        <source>Line %1 (%2)</source>
        <translation>La línea %1 (%2)</translation>
    </message>
    <message>
        <source>%1 of the GPIO chip %2 is in use by %3: close the program that holds it, or free the line, and start Pupitre again.</source>
        <translation>%1 del chip GPIO %2 está en uso por %3: cierre el programa que la retiene, o libere la línea, y vuelva a iniciar Pupitre.</translation>
    </message>
    <message>
        <source>The lines of the GPIO chip %1 are in use by another program: close it and start Pupitre again.</source>
        <translation>Las líneas del chip GPIO %1 están en uso por otro programa: ciérrelo y vuelva a iniciar Pupitre.</translation>
    </message>
    <message>
        <source>The GPIO chip %1 has gone away (a USB bridge unplugged, or its driver unbound): connect it again and start Pupitre again.</source>
        <translation>El chip GPIO %1 ha desaparecido (un puente USB desconectado, o su controlador desligado): vuelva a conectarlo y vuelva a iniciar Pupitre.</translation>
    </message>
    <message>
        <source>--port=gpio: needs a chip and its lines, as in --port=%1</source>
        <translation>--port=gpio: necesita un chip y sus líneas, como en --port=%1</translation>
    </message>
    <message>
        <source>--port=gpio: a line is missing in &apos;%1&apos;: give offsets or line names separated by commas, as in --port=%2</source>
        <translation>--port=gpio: falta una línea en «%1»: dé desplazamientos o nombres de línea separados por comas, como en --port=%2</translation>
    </message>
    <message>
        <source>--port=gpio: at most %1 lines, one for each bit of the byte</source>
        <translation>--port=gpio: como mucho %1 líneas, una por cada bit del byte</translation>
    </message>
    <message>
        <source>--port=gpio: %1 is too large to be a line&apos;s offset</source>
        <translation>--port=gpio: %1 es demasiado grande para ser el desplazamiento de una línea</translation>
    </message>
    <message>
        <source>--port=gpio: line %1 is named twice: give each lamp a line of its own</source>
        <translation>--port=gpio: la línea %1 se nombra dos veces: dé a cada lámpara una línea propia</translation>
    </message>
    <message>
        <source>--port=gpio: unknown suffix &apos;%1&apos;: the only one is &apos;:active-low&apos;, written just so, at the end</source>
        <translation>--port=gpio: sufijo desconocido «%1»: el único es «:active-low», escrito así, al final</translation>
    </message>
    <message>
        <source>--port=gpio: &apos;%1&apos; is given twice: write it once, at the end</source>
        <translation>--port=gpio: «%1» aparece dos veces: escríbalo una vez, al final</translation>
    </message>
    <message>
        <source>--port=gpio: the line %1 begins or ends with a space: write the lines without spaces around them, as in --port=%2</source>
        <translation>--port=gpio: la línea %1 empieza o termina con un espacio: escriba las líneas sin espacios alrededor, como en --port=%2</translation>
    </message>
    <message>
        <source>--port=gpio: the quoted name %1 must end with a double quote, followed by a comma or the end of the lines</source>
        <translation>--port=gpio: el nombre entre comillas %1 debe terminar con unas comillas dobles, seguidas de una coma o del final de las líneas</translation>
    </message>
    <message>
        <source>No such device: %1. Name an existing port device such as /dev/parport0, or use --port=- for a virtual port.</source>
        <translation>No existe el dispositivo: %1. Nombre un dispositivo de puerto que exista, como /dev/parport0, o use --port=- para un puerto virtual.</translation>
    </message>
    <message>
        <source>Permission denied on %1: join the &apos;lp&apos; group (sudo adduser $USER lp, then log in again) and load the ppdev module (sudo modprobe ppdev).</source>
        <translation>Permiso denegado en %1: únase al grupo «lp» (sudo adduser $USER lp, y vuelva a iniciar la sesión) y cargue el módulo ppdev (sudo modprobe ppdev).</translation>
    </message>
    <message>
        <source>%1 is a folder, not a parallel port device.</source>
        <translation>%1 es una carpeta, no un dispositivo de puerto paralelo.</translation>
    </message>
    <message>
        <source>The port name is too long to be a device: %1.</source>
        <translation>El nombre del puerto es demasiado largo para ser un dispositivo: %1.</translation>
    </message>
    <message>
        <source>The parallel port %1 is not there (its hardware or driver has gone away).</source>
        <translation>El puerto paralelo %1 no está (su hardware o su controlador ha desaparecido).</translation>
    </message>
    <message>
        <source>Cannot open the parallel port %1: %2.</source>
        <translation>No se puede abrir el puerto paralelo %1: %2.</translation>
    </message>
    <message>
        <source>%1 is not a parallel port: name a ppdev device such as /dev/parport0, or use --port=- for a virtual port.</source>
        <translation>%1 no es un puerto paralelo: nombre un dispositivo ppdev como /dev/parport0, o use --port=- para un puerto virtual.</translation>
    </message>
    <message>
        <source>The parallel port %1 is in use by another program: close that program and start Pupitre again.</source>
        <translation>El puerto paralelo %1 está en uso por otro programa: cierre ese programa y vuelva a iniciar Pupitre.</translation>
    </message>
    <message>
        <source>Cannot set the parallel port %1 to output: %2.</source>
        <translation>No se puede poner el puerto paralelo %1 como salida: %2.</translation>
    </message>
    <message>
        <source>The parallel port %1 has gone away: the kernel removed its device (an adapter unplugged, or its driver unbound). Reconnect the port and start Pupitre again.</source>
        <translation>El puerto paralelo %1 ha desaparecido: el núcleo retiró su dispositivo (un adaptador desconectado, o su controlador desligado). Vuelva a conectar el puerto y vuelva a iniciar Pupitre.</translation>
    </message>
    <message>
        <source>Writing to the parallel port %1 failed: %2.</source>
        <translation>Falló la escritura en el puerto paralelo %1: %2.</translation>
    </message>
    <message>
        <source>No parallel port at %1: no parallel-port driver is loaded. Load it with &apos;sudo modprobe parport_pc ppdev&apos;, or use --port=- for a virtual port.</source>
        <translation>No hay puerto paralelo en %1: no hay cargado ningún controlador de puerto paralelo. Cárguelo con «sudo modprobe parport_pc ppdev», o use --port=- para un puerto virtual.</translation>
    </message>
    <message>
        <source>No parallel port at %1: the kernel lists no parallel port. Check that the port is enabled in the BIOS, or use --port=- for a virtual port.</source>
        <translation>No hay puerto paralelo en %1: el núcleo no enumera ningún puerto paralelo. Compruebe que el puerto está activado en la BIOS, o use --port=- para un puerto virtual.</translation>
    </message>
    <message>
        <source>%1 at %2</source>
        <comment>one port of the kernel&apos;s list: name, address</comment>
        <translation>%1 en %2</translation>
    </message>
    <message>
        <source>No parallel port at %1: the kernel lists %2. Drive one of them with --port=/dev/parportN, or use --port=- for a virtual port.</source>
        <translation>No hay puerto paralelo en %1: el núcleo enumera %2. Maneje uno de ellos con --port=/dev/parportN, o use --port=- para un puerto virtual.</translation>
    </message>
    <message>
        <source>The parallel port at %1 (%2) has no device %3: load the ppdev module with &apos;sudo modprobe ppdev&apos;.</source>
        <translation>El puerto paralelo en %1 (%2) no tiene dispositivo %3: cargue el módulo ppdev con «sudo modprobe ppdev».</translation>
    </message>
    <message>
        <source>The virtual port&apos;s reader has gone away: standard output is a closed pipe.</source>
        <translation>El lector del puerto virtual se ha ido: la salida estándar es una tubería cerrada.</translation>
    </message>
    <message>
        <source>The virtual port&apos;s output is full: no space left on the device behind standard output.</source>
        <translation>La salida del puerto virtual está llena: no queda espacio en el dispositivo tras la salida estándar.</translation>
    </message>
    <message>
        <source>The virtual port has no output: standard output is closed.</source>
        <translation>El puerto virtual no tiene salida: la salida estándar está cerrada.</translation>
    </message>
    <message>
        <source>Writing the virtual port to standard output failed: %1.</source>
        <translation>Falló la escritura del puerto virtual en la salida estándar: %1.</translation>
    </message>
    <message>
        <source>The port is bound to %1 and cannot also write %2.</source>
        <translation>El puerto está ligado a %1 y no puede escribir también en %2.</translation>
    </message>
    <message>
        <source>Cannot create the step timer: %1.</source>
        <translation>No se puede crear el temporizador de pasos: %1.</translation>
    </message>
    <message>
        <source>Cannot arm the step timer: %1.</source>
        <translation>No se puede armar el temporizador de pasos: %1.</translation>
    </message>
    <message>
        <source>The port %1 cannot be used: %2.</source>
        <translation>No se puede usar el puerto %1: %2.</translation>
    </message>
    <message>
        <source>Arithmetic overflow</source>
        <translation>Desbordamiento aritmético</translation>
    </message>
    <message>
        <source>Table index %1 out of range 0-%2</source>
        <translation>Índice de tabla %1 fuera del intervalo 0-%2</translation>
    </message>
    <message>
        <source>Type mismatch: lamp colour &quot;%1&quot; is not a number</source>
        <translation>No coinciden los tipos: el color de lámpara «%1» no es un número</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Error desconocido</translation>
    </message>
    <message>
        <source>The virtual port&apos;s reader has stopped reading: a line written to standard output has not gone out within %1 s.</source>
        <translation>El lector del puerto virtual ha dejado de leer: una línea escrita en la salida estándar no ha salido en %1 s.</translation>
    </message>
    <message>
        <source>The board on %1 does not answer: a write to it has not returned within %2 s. Check the board, its cable and its power, then start Pupitre again.</source>
        <translation>La placa en %1 no responde: una escritura en ella no ha terminado en %2 s. Revise la placa, su cable y su alimentación, y vuelva a iniciar Pupitre.</translation>
    </message>
    <message>
        <source>Permission denied on %1, although you are in the group %2: the device belongs to %3 with mode %4, which keeps that group out. A udev rule or a change made on this machine set it so; give the device back to its group with read and write for it (mode 0660), or ask the machine&apos;s administrator.</source>
        <translation>Permiso denegado en %1, aunque usted está en el grupo %2: el dispositivo pertenece a %3 con modo %4, que deja fuera a ese grupo. Lo ha dispuesto así una regla de udev o un cambio hecho en esta máquina; devuelva el dispositivo a su grupo con lectura y escritura para él (modo 0660), o consulte al administrador de la máquina.</translation>
    </message>
    <message>
        <source>The parallel port %1 is held exclusively by another program (the kernel lists %2 on it): while that program keeps the port open, no other may use it. Close that program and start Pupitre again.</source>
        <translation>El puerto paralelo %1 está retenido en exclusiva por otro programa (el núcleo enumera %2 en él): mientras ese programa mantenga abierto el puerto, ningún otro puede usarlo. Cierre ese programa y vuelva a iniciar Pupitre.</translation>
    </message>
    <message>
        <source>Writing to standard output failed: %1.</source>
        <translation>Falló la escritura en la salida estándar: %1.</translation>
    </message>
    <message>
        <source>another program</source>
        <translation>otro programa</translation>
    </message>
    <message>
        <source>another program (&quot;%1&quot;)</source>
        <translation>otro programa («%1»)</translation>
    </message>
    <message>
        <source>another program (&quot;%1&quot;, process %2)</source>
        <translation>otro programa («%1», proceso %2)</translation>
    </message>
    <message>
        <source>the USB relay module at %1</source>
        <translation>el módulo de relés USB de %1</translation>
    </message>
    <message>
        <source>The USB relay module at %1</source>
        <translation>El módulo de relés USB de %1</translation>
    </message>
    <message>
        <source>the USB relay module %1 (%2)</source>
        <translation>el módulo de relés USB %1 (%2)</translation>
    </message>
    <message>
        <source>The USB relay module %1 (%2)</source>
        <translation>El módulo de relés USB %1 (%2)</translation>
    </message>
    <message>
        <source>the FTDI chip at %1</source>
        <translation>el chip FTDI de %1</translation>
    </message>
    <message>
        <source>The FTDI chip at %1</source>
        <translation>El chip FTDI de %1</translation>
    </message>
    <message>
        <source>the FTDI chip %1 (%2)</source>
        <translation>el chip FTDI %1 (%2)</translation>
    </message>
    <message>
        <source>The FTDI chip %1 (%2)</source>
        <translation>El chip FTDI %1 (%2)</translation>
    </message>
    <message>
        <source>No USB relay module is connected (USBRelay1 to USBRelay8, USB id 16c0:05df). Connect it, or use --port=- for a virtual port.</source>
        <translation>No hay ningún módulo de relés USB conectado (USBRelay1 a USBRelay8, identificador USB 16c0:05df). Conéctelo, o use --port=- para un puerto virtual.</translation>
    </message>
    <message>
        <source>No USB relay module with serial %1: none is connected.</source>
        <translation>No hay ningún módulo de relés USB con número de serie %1: no hay ninguno conectado.</translation>
    </message>
    <message>
        <source>No USB relay module with serial %1: connected are %2. Choose one with --port.</source>
        <translation>No hay ningún módulo de relés USB con número de serie %1: están conectados %2. Elija uno con --port.</translation>
    </message>
    <message>
        <source>%1 USB relay modules are connected: %2. Choose one with --port, as in --port=%3.</source>
        <translation>Hay %1 módulos de relés USB conectados: %2. Elija uno con --port, como en --port=%3.</translation>
    </message>
    <message>
        <source>Permission denied on %1, a USB relay module: install the udev rule %2 (as &apos;man pupitre&apos; explains), then plug the module in again.</source>
        <translation>Permiso denegado en %1, un módulo de relés USB: instale la regla udev %2 (como explica «man pupitre») y vuelva a conectar el módulo.</translation>
    </message>
    <message>
        <source>%1 is in use by %2, most likely another Pupitre: close it and start Pupitre again. Other programs, such as usbrelay, are not kept out.</source>
        <translation>%1 está en uso por %2, probablemente otro Pupitre: ciérrelo y vuelva a iniciar Pupitre. Otros programas, como usbrelay, no quedan excluidos.</translation>
    </message>
    <message>
        <source>%1 has %2 relays, but the lamps need %3: use a module with at least %3 relays (USBRelay4 or USBRelay8).</source>
        <translation>%1 tiene %2 relés, pero las lámparas necesitan %3: use un módulo con al menos %3 relés (USBRelay4 o USBRelay8).</translation>
    </message>
    <message>
        <source>%1 has no relay %2: it has %3 relays, numbered 1 to %3.</source>
        <translation>%1 no tiene relé %2: tiene %3 relés, numerados del 1 al %3.</translation>
    </message>
    <message>
        <source>The lamps&apos; byte sets bit %1, but --port names %2 relays: name one relay for each lamp.</source>
        <translation>El byte de las lámparas activa el bit %1, pero --port nombra %2 relés: nombre un relé para cada lámpara.</translation>
    </message>
    <message>
        <source>%1 is not a USB relay module.</source>
        <translation>%1 no es un módulo de relés USB.</translation>
    </message>
    <message>
        <source>%1 has no device node: its hidraw device is missing.</source>
        <translation>%1 no tiene nodo de dispositivo: falta su dispositivo hidraw.</translation>
    </message>
    <message>
        <source>%1 has gone away (unplugged): plug it in again and start Pupitre again.</source>
        <translation>%1 ha desaparecido (desconectado): vuelva a conectarlo y vuelva a iniciar Pupitre.</translation>
    </message>
    <message>
        <source>%1 does not answer: unplug it, plug it in again and start Pupitre again.</source>
        <translation>%1 no responde: desconéctelo, vuelva a conectarlo y vuelva a iniciar Pupitre.</translation>
    </message>
    <message>
        <source>Switching a relay of %1 failed: %2.</source>
        <translation>Falló la conmutación de un relé en %1: %2.</translation>
    </message>
    <message>
        <source>Cannot use %1: %2.</source>
        <translation>No se puede usar %1: %2.</translation>
    </message>
    <message>
        <source>No FTDI chip is connected (FT232R, FT245R, FT-X and the others libftdi knows, USB ids 0403:6001, 6010, 6011, 6014, 6015). Connect the board, or use --port=- for a virtual port.</source>
        <translation>No hay ningún chip FTDI conectado (FT232R, FT245R, FT-X y los demás que conoce libftdi, identificadores USB 0403:6001, 6010, 6011, 6014, 6015). Conecte la placa, o use --port=- para un puerto virtual.</translation>
    </message>
    <message>
        <source>No FTDI chip %1: none is connected.</source>
        <translation>No hay ningún chip FTDI %1: no hay ninguno conectado.</translation>
    </message>
    <message>
        <source>No FTDI chip %1: connected are %2. Choose one with --port.</source>
        <translation>No hay ningún chip FTDI %1: están conectados %2. Elija uno con --port.</translation>
    </message>
    <message>
        <source>%1 FTDI chips are connected: %2. Choose one with --port, as in --port=%3.</source>
        <translation>Hay %1 chips FTDI conectados: %2. Elija uno con --port, como en --port=%3.</translation>
    </message>
    <message>
        <source>Permission denied on %1, an FTDI chip: install the udev rule %2 (as &apos;man pupitre&apos; explains), then plug the board in again.</source>
        <translation>Permiso denegado en %1, un chip FTDI: instale la regla udev %2 (como explica «man pupitre») y vuelva a conectar la placa.</translation>
    </message>
    <message>
        <source>%1 is in use by %2: close it and start Pupitre again.</source>
        <translation>%1 está en uso por %2: ciérrelo y vuelva a iniciar Pupitre.</translation>
    </message>
    <message>
        <source>%1 is not an FTDI chip: name one by its serial number, or as d:BUS/DEV, i:VENDOR:PRODUCT or s:VENDOR:PRODUCT:SERIAL.</source>
        <translation>%1 no es un chip FTDI: nombre uno por su número de serie, o como d:BUS/DISP, i:FABRICANTE:PRODUCTO o s:FABRICANTE:PRODUCTO:SERIE.</translation>
    </message>
    <message>
        <source>Writing to %1 failed: %2.</source>
        <translation>Falló la escritura en %1: %2.</translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>cannot read %1: %2</source>
        <translation>no se puede leer %1: %2</translation>
    </message>
    <message>
        <source>%1 is not a settings file (INI lines such as port=VALUE)</source>
        <translation>%1 no es un archivo de configuración (líneas INI como port=VALOR)</translation>
    </message>
    <message>
        <source>cannot make the folder of %1</source>
        <translation>no se puede crear la carpeta de %1</translation>
    </message>
    <message>
        <source>cannot write %1</source>
        <translation>no se puede escribir %1</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>without --port, Pupitre now drives --port=%1 (set in %2)</source>
        <translation>sin --port, Pupitre maneja ahora --port=%1 (fijado en %2)</translation>
    </message>
    <message>
        <source>the port could not be remembered: %1</source>
        <translation>no se pudo recordar el puerto: %1</translation>
    </message>
</context>
<context>
    <name>pupitre::Lamp</name>
    <message>
        <source>red</source>
        <translation>roja</translation>
    </message>
    <message>
        <source>yellow</source>
        <translation>amarilla</translation>
    </message>
    <message>
        <source>green</source>
        <translation>verde</translation>
    </message>
    <message>
        <source>Lamp %1, off</source>
        <translation>Lámpara %1, apagada</translation>
    </message>
    <message>
        <source>Lamp %1, %2, lit</source>
        <translation>Lámpara %1, %2, encendida</translation>
    </message>
</context>
<context>
    <name>pupitre::RealTime</name>
    <message>
        <source>the step clock or the board&apos;s writes ran for %1 ms without a pause; they go on with ordinary scheduling, so as not to starve the machine.</source>
        <translation>el reloj de pasos o la escritura en la placa ha corrido %1 ms sin pausa; siguen con la planificación ordinaria para no acaparar la máquina.</translation>
    </message>
</context>
<context>
    <name>pupitre::frmPupitre</name>
    <message>
        <source>Lamps</source>
        <translation>Lámparas</translation>
    </message>
    <message>
        <source>Right to left</source>
        <translation>De derecha a izquierda</translation>
    </message>
    <message>
        <source>The light travels right to left at the next step: red, green, yellow.</source>
        <translation>La luz recorre de derecha a izquierda desde el próximo paso: roja, verde, amarilla.</translation>
    </message>
    <message>
        <source>Left to right</source>
        <translation>De izquierda a derecha</translation>
    </message>
    <message>
        <source>The light travels left to right at the next step: red, yellow, green.</source>
        <translation>La luz recorre de izquierda a derecha desde el próximo paso: roja, amarilla, verde.</translation>
    </message>
    <message>
        <source>Faster</source>
        <translation>Más rápido</translation>
    </message>
    <message>
        <source>Slower</source>
        <translation>Más lento</translation>
    </message>
    <message>
        <source>Shortens the step by %1 ms (now %2 ms; shortest %3 ms)</source>
        <translation>Acorta el paso en %1 ms (ahora %2 ms; mínimo %3 ms)</translation>
    </message>
    <message>
        <source>Lengthens the step by %1 ms (now %2 ms; longest %3 ms)</source>
        <translation>Alarga el paso en %1 ms (ahora %2 ms; máximo %3 ms)</translation>
    </message>
</context>
</TS>
