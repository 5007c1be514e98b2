Insert Into QN_Principal..Vantiro  (Cliente,Fone,Data_Hora_Recebimento,Ordem_FormaPagamento)  Output Inserted.Ordem  Values ('JOAO DA SILVA','(11) 5555-1234',Getdate(),1) 
 Insert Into QN_Principal..Vantiro_Etiquetas  (Ordem_Vantiro,Etiqueta,Valor,Ordem_TipoEncomendas)  Values (1,'00012','12.50',1)
