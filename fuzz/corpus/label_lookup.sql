 Set DateFormat dmy;  Select Ordem Campo From QN_Principal..Vantiro_Etiquetas Where Etiqueta = 0012
