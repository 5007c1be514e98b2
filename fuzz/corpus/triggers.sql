CREATE OR ALTER TRIGGER trg_Entregas ON dbo.Entregas AFTER INSERT, UPDATE, DELETE
AS
BEGIN
    SET NOCOUNT ON;
    IF UPDATE(Valor) AND EXISTS (SELECT 1 FROM inserted i JOIN deleted d ON d.Id = i.Id WHERE i.Valor < 0)
    BEGIN
        RAISERROR('Valor negativo.', 16, 1);
        ROLLBACK TRANSACTION;
        RETURN;
    END
    INSERT INTO Log (Texto) SELECT 'nova ' + Cliente FROM inserted;
END
GO
ALTER TRIGGER trg_Entregas ON Entregas FOR DELETE AS INSERT INTO Log SELECT Cliente FROM deleted
GO
DISABLE TRIGGER trg_Entregas ON Entregas
ENABLE TRIGGER ALL ON Entregas
ALTER TABLE Entregas DISABLE TRIGGER trg_Entregas
DROP TRIGGER IF EXISTS trg_Entregas
