DECLARE @TABULKA VarChar(200),
 @SLOUPEC VarChar(200), 
 @DEFAULT VarChar(200) 
 select @TABULKA = N'T1',
 @SLOUPEC = N'Nazev'
 SELECT @DEFAULT=d.name 
 FROM sys.default_constraints AS d 
 INNER JOIN sys.columns AS c 
 ON d.parent_object_id = c.object_id 
 AND d.parent_column_id = c.column_id 
 WHERE d.parent_object_id = OBJECT_ID(@TABULKA, N'U') 
 AND c.name = @SLOUPEC 
 if @DEFAULT is not null 
 begin 
 DECLARE @S VarChar(max) = 'ALTER TABLE '+QUOTENAME(@TABULKA)+' DROP CONSTRAINT '+QUOTENAME(@DEFAULT) 
 print @s 
 exec (@s) 
 end 

 ALTER TABLE [T1] ALTER COLUMN [Nazev] varchar  (100)  collate database_default  NOT NULL 
ALTER TABLE [T1] ADD CONSTRAINT [DF_T1_Nazev] default ('') FOR [Nazev]