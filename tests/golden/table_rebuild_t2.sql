CREATE TABLE [#R_T2] ( 
[ID] int  IDENTITY (1000,10)  NOT NULL  ,
[Nazev] varchar  (100)  collate database_default  NOT NULL CONSTRAINT [DF_T2_Nazev] default ('') ,
[Pozn] varchar  (20)  collate database_default  NULL  ,
[Dvakrat] as ([ID]*(2)) PERSISTED ,
[Verze] timestamp   NOT NULL  )
GO
select c.name, c.is_identity, c.is_computed, c.is_rowguidcol, c.system_type_id, convert(varchar(40), ic.seed_value) as seed_value, convert(varchar(40), ic.increment_value) as increment_value, isnull(cc.is_persisted, 0) as is_persisted from tempdb.sys.columns c left join tempdb.sys.identity_columns ic on ic.object_id = c.object_id and ic.column_id = c.column_id left join tempdb.sys.computed_columns cc on cc.object_id = c.object_id and cc.column_id = c.column_id where c.object_id = OBJECT_ID(N'tempdb..[#R_T2]') order by c.column_id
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
[ID] int  IDENTITY (1000,10)  NOT NULL  ,
[Nazev] varchar  (100)  collate database_default  NOT NULL  ,
[Pozn] varchar  (20)  collate database_default  NULL  ,
[Dvakrat] as ([ID]*(2)) PERSISTED ,
[Verze] timestamp   NOT NULL  )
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
