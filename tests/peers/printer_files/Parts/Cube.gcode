; A 10 mm square of two layers, written by hand for the printer peer.
G90
M82
G28
G1 Z0.2 F3000
G1 X0 Y0 F6000
;TYPE:External perimeter
G1 X10 Y0 E0.4
G1 X10 Y10 E0.8
G1 X0 Y10 E1.2
G1 X0 Y0 E1.6
G1 Z0.4
G1 X10 Y0 E2.0
G1 X10 Y10 E2.4
G1 X0 Y10 E2.8
G1 X0 Y0 E3.2
