CREATE OR ALTER FUNCTION dbo.Taxa(@valor money, @pct decimal(5,2) = 10)
RETURNS money
WITH SCHEMABINDING
AS
BEGIN
    DECLARE @t money = @valor * @pct / 100;
    IF @t < 1 SET @t = 1;
    WHILE @t > 100 BEGIN SET @t = @t / 2; IF @t < 150 BREAK; END
    RETURN @valor + @t;
END
GO
CREATE FUNCTION dbo.EntregasDe(@cliente varchar(40)) RETURNS TABLE AS
RETURN (SELECT Id, Valor, dbo.Taxa(Valor, DEFAULT) AS Total FROM Entregas WHERE Cliente = @cliente)
GO
SELECT e.Id, f.Total FROM Entregas e JOIN dbo.EntregasDe('Ana') AS f ON f.Id = e.Id WHERE dbo.Taxa(e.Valor, 5) > 2
GO
ALTER FUNCTION Taxa(@v money) RETURNS money AS BEGIN RETURN @v END
DROP FUNCTION IF EXISTS dbo.Taxa, dbo.EntregasDe
