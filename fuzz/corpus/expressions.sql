Declare @Total Money, @Texto Varchar(100) = N'a''b'
Select @Total = Sum(Valor) From Vantiro_Etiquetas Where Ordem_Vantiro = 10
Select Case When @Total > 100 Then 'alto' Else 'baixo' End Faixa, Convert(Varchar(10), GetDate(), 103) Hoje,
       DateAdd(day, -1, GetDate()) Ontem, Top_ = (Select Top 1 [Etiqueta] From Vantiro_Etiquetas Order By Ordem Desc),
       Cast(0x1F As Int) Bin, -2.5E3 Sci, Substring(@Texto, 1, 2) + Char(65) Junto /* comment */ -- line comment
Print 'feito'
