-- varchar with default
[Nazev] varchar  (50)  collate database_default  NOT NULL CONSTRAINT [DF_T1_Nazev] default ('')
-- identity
[ID] int IDENTITY (1,1)   NOT NULL 
-- nvarchar max
[Text] nvarchar (max) collate database_default  NULL 
-- varbinary max has no collation
[Data] varbinary (max) NULL 
-- nchar has a collation
[Kod] nchar  (3)  collate database_default  NULL 
-- numeric
[Cena] numeric  (18,2)  NULL 
-- decimal carries no size
[Cena] decimal   NULL 
-- datetime2 scale 3
[Kdy] datetime2 ( 3)  NULL 
-- datetime2 scale 0
[Kdy] datetime2   NULL 
-- datetime2 scale 7
[Kdy] datetime2   NULL 
-- computed
[Celkem] as ([A]+[B])
-- default only while asked
[Pocet] int   NOT NULL 
-- nullable never gets a default
[Pocet] int   NULL 
-- NOT NULL without default
[Pocet] int   NOT NULL 
