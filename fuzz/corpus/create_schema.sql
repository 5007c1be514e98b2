CREATE DATABASE QN_Principal ON (NAME = QN_Principal_dat, FILENAME = '/tmp/q/QN_Principal.mdf') LOG ON (NAME = QN_Principal_log, FILENAME = '/tmp/q/QN_Principal_Log.ldf');
USE [QN_Principal];
If Not Exists(Select * From sysobjects Where name = 'Vantiro' and xtype = 'U')
  Create Table Vantiro(Ordem int identity(1,1) not null)
Alter Table Vantiro add Data DateTime Default GetDate()
Alter Table Vantiro add Cliente Varchar(40)
Create Table Vantiro_FormasPagamento (Ordem int identity(1,1) not null, Descricao Varchar(30), Inativo bit Default 0)
