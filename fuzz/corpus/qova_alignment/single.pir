C;query_length:0
>P1;tmpl1
structureX:tmpl1:1: :12: :x::-1.00:-1.00
AAAAAAAAAAAA*

C;target
>P1;T1
sequence:T1:1: :12: :x::-1.00:-1.00
AAAAAAAAAAAA*

