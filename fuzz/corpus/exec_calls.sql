DECLARE @status int, @n int = 0;
EXEC @status = dbo.FechamentoMensal @Corte = '2026-01-01', @Removidas = @n OUTPUT, @Limite = DEFAULT;
EXECUTE FechamentoMensal '2026-01-01', @n OUT;
EXEC sp_helptext 'FechamentoMensal';
SELECT @@NESTLEVEL, @@ERROR, @@PROCID, XACT_STATE(), OBJECT_DEFINITION(OBJECT_ID('FechamentoMensal'));
THROW 50001, N'falhou', 1;
DROP PROCEDURE IF EXISTS dbo.FechamentoMensal, Outra;
DROP PROC Velha
