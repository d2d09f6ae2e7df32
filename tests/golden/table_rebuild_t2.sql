CREATE TABLE [#R_T2] ( 
[ID] int IDENTITY (1,1)   NOT NULL  ,
[Nazev] varchar  (100)  collate database_default  NOT NULL CONSTRAINT [DF_T2_Nazev] default ('') ,
[Pozn] varchar  (20)  collate database_default  NULL  ,
[Dvakrat] as ([ID]*(2)) )
GO
select * from [#R_T2]
GO
SET IDENTITY_INSERT [#R_T2] ON
GO
insert into [#R_T2] ( [ID],[Nazev],[Pozn]) 
 select [ID],Isnull([Nazev],''),[Pozn] from [T2]
GO
SET IDENTITY_INSERT [#R_T2] OFF
GO
exec sp_MSdropconstraints N'T2'
GO
SELECT 'ALTER TABLE ' +  QUOTENAME(OBJECT_SCHEMA_NAME(parent_object_id))+'.' + QUOTENAME(OBJECT_NAME(parent_object_id))+ ' DROP CONSTRAINT ' + QUOTENAME(name) FROM sys.foreign_keys WHERE referenced_object_id = object_id(N'T2')
GO
SELECT distinct 'ALTER TABLE '+  QUOTENAME(TABLE_NAME)+ '  DROP CONSTRAINT '+ QUOTENAME(CONSTRAINT_NAME) FROM [INFORMATION_SCHEMA].[CONSTRAINT_COLUMN_USAGE] where TABLE_NAME = N'T2'
GO
drop table [T2]
GO
CREATE TABLE [T2] ( 
[ID] int IDENTITY (1,1)   NOT NULL  ,
[Nazev] varchar  (100)  collate database_default  NOT NULL  ,
[Pozn] varchar  (20)  collate database_default  NULL  ,
[Dvakrat] as ([ID]*(2)) )
GO
SET IDENTITY_INSERT [T2] ON
GO
insert into [T2] ( [ID],[Nazev],[Pozn]) 
 select [ID],[Nazev],[Pozn] from [#R_T2]
GO
SET IDENTITY_INSERT [T2] OFF
GO
drop table [#R_T2]
GO
