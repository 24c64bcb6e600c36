C;query_length:108 template:1cih_ alignment:theseus-examples
>P1;1cih_
structureX:1cih_:17: :108: :cytochrome c::-1.00:-1.00
----------------TRCLQCHTVEKGGPHKVGPNLHGIFGAHSGQAEG----------------YSYTDAIIKKNVLWDENNMSEYLTNPKKYIPGTKMASGGLKKEKDRNDLITYLKKAAE-*

C;query_length:108 template:1m60A alignment:theseus-examples
>P1;1m60A
structureX:1m60A:12: :104: :cytochrome c::-1.00:-1.00
----------------QKCAQCHTVEKGGKHKTGPNLHGLFGRKTGQAPG----------------FTYTDANKNKGITWKEETLMEYLENPKKYIPGTKMIFAGIKKKTEREDLIAYLKKATNE*

C;query_length:108 target:1yeb_
>P1;1yeb_
sequence:1yeb_:1: :108: :cytochrome c::-1.00:-1.00
TEFKAGSAKKGATLFKTRCQQCHTIEEGGPNKVGPNLHGIFGRHSGQVKGYSYTDANINKNVKWDE----------------DSMSEYLTNPKKYIPGTKMAFGGLKKEKDRNDLITYLKKACE-*

