CREATE OR ALTER PROCEDURE dbo.FechamentoMensal
    @Corte datetime,
    @Removidas int OUTPUT,
    @Limite int = 1000
WITH RECOMPILE
AS
BEGIN
    SET NOCOUNT ON;
    IF @Corte IS NULL BEGIN RAISERROR('Informe a data de corte.', 16, 1); RETURN 2; END
    BEGIN TRY
        BEGIN TRANSACTION fech;
        DELETE FROM Entregas WHERE Data < @Corte;
        SET @Removidas = @@ROWCOUNT;
        SAVE TRANSACTION antes_resumo;
        IF @Removidas > @Limite RAISERROR('Mais (%d) que %d.', 16, 1, @Removidas, @Limite) WITH NOWAIT, LOG;
        ROLLBACK TRANSACTION antes_resumo;
        COMMIT TRANSACTION;
        RETURN 0;
    END TRY
    BEGIN CATCH
        IF XACT_STATE() <> 0 ROLLBACK TRANSACTION;
        SELECT ERROR_NUMBER(), ERROR_MESSAGE(), ERROR_LINE(), ERROR_PROCEDURE(), ERROR_SEVERITY(), ERROR_STATE();
        THROW;
    END CATCH
END
