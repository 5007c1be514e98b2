BEGIN TRAN
Update E Set E.Valor = E.Valor * 1.1 From Vantiro_Etiquetas E Inner Join Vantiro V On V.Ordem = E.Ordem_Vantiro Where V.Cliente Like '%SILVA%' And E.Valor Between 10 And 20
Delete From Vantiro Where Ordem In (Select Ordem_Vantiro From Vantiro_Etiquetas Where Etiqueta Is Null)
COMMIT TRAN
