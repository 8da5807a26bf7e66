<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>VirtualPort</name>
    <message>
        <source>The virtual port&apos;s reader has gone away: standard output is a closed pipe.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The virtual port&apos;s output is full: no space left on the device behind standard output.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The virtual port has no output: standard output is closed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Writing the virtual port to standard output failed: %1.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>pupitre::Lamp</name>
    <message>
        <source>red</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>yellow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>green</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lamp %1, off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lamp %1, %2, lit</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>pupitre::frmPupitre</name>
    <message>
        <source>Lamps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Right to left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The light travels right to left at the next step: red, green, yellow.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left to right</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The light travels left to right at the next step: red, yellow, green.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Faster</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Slower</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shortens the step by %1 ms (now %2 ms; shortest %3 ms)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lengthens the step by %1 ms (now %2 ms; longest %3 ms)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
