C;query_length:108 template:1cih_ alignment:theseus-examples
>P1;1cih_
structureX:1cih_:1: :54: :cytochrome c::-1.00:-1.00
TEFKAGSAKKGATLFKTRCLQCHTVEKGGPHKVGPNLHGIFGAHSGQAEGYSYT-------------------------------------------------------*

C;query_length:108 template:1lfmA alignment:theseus-examples
>P1;1lfmA
structureX:1lfmA:50: :103: :cytochrome c::-1.00:-1.00
------------------------------------------------------DANKSKGIVWNNDTLMEYLENPKKYIPGTKMIFAGIKKKGERQDLVAYLKSATS-*

C;query_length:108 target:1yeb_
>P1;1yeb_
sequence:1yeb_:1: :108: :cytochrome c::-1.00:-1.00
TEFKAGSAKKGATLFKTRCQQCHTIEEGGPNKVGPNLHGIFGRHSGQVKGYSYTDANINKNVKWDEDSMSEYLTNPKKYIPGTKMAFGGLKKEKDRNDLITYLKKACE-*

