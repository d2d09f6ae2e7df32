-- varchar with default
[Nazev] varchar  (50)  collate database_default  NOT NULL CONSTRAINT [DF_T1_Nazev] default ('')
-- identity
[ID] int  IDENTITY (1,1)  NOT NULL 
-- numeric identity: size before IDENTITY
[ID] numeric (12,0)  IDENTITY (1,1)  NOT NULL 
-- identity keeps the table's seed and increment
[ID] bigint  IDENTITY (-5,-1)  NOT NULL 
-- a seed that is no number is not written
[ID] int  IDENTITY (1,1)  NOT NULL 
-- nvarchar max
[Text] nvarchar (max) collate database_default  NULL 
-- varbinary max has no collation
[Data] varbinary (max) NULL 
-- nchar has a collation
[Kod] nchar  (3)  collate database_default  NULL 
-- numeric
[Cena] numeric  (18,2)  NULL 
-- decimal carries its precision and scale
[Cena] decimal  (18,2)  NULL 
-- datetime2 scale 3
[Kdy] datetime2  (3)  NULL 
-- datetime2 scale 0
[Kdy] datetime2  (0)  NULL 
-- datetime2 scale 7
[Kdy] datetime2  (7)  NULL 
-- time scale 0
[Cas] time  (0)  NULL 
-- datetimeoffset scale 2
[Kdy] datetimeoffset  (2)  NULL 
-- computed
[Celkem] as ([A]+[B])
-- computed keeps PERSISTED
[Celkem] as ([A]+[B]) PERSISTED
-- uniqueidentifier keeps ROWGUIDCOL
[Guid] uniqueidentifier   ROWGUIDCOL  NOT NULL 
-- default only while asked
[Pocet] int   NOT NULL 
-- nullable never gets a default
[Pocet] int   NULL 
-- NOT NULL without default
[Pocet] int   NOT NULL 
-- ALTER COLUMN: no IDENTITY
[ID] numeric  (12,0)  NOT NULL 
-- ALTER COLUMN: no ROWGUIDCOL and no default
[Guid] uniqueidentifier   NOT NULL 
-- ALTER COLUMN: decimal
[Cena] decimal  (12,4)  NULL 
