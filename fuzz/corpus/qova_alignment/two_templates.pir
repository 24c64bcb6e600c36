C;e-value 1e-20
>P1;tmpl1
structureX:tmpl1:1: :12: :x::-1.00:-1.00
--AAAAAAAAA-AAA----------*

C;e-value 0.5
>P1;tmpl2
structureX:tmpl2:3: :20: :x::-1.00:-1.00
AA-AAAAAAAAAAAAAAAAAAAA-A*

C;target
>P1;T1
sequence:T1:1: :22: :x::-1.00:-1.00
AAA-AAAAAAAAAAAAAAAAAAAAA**

