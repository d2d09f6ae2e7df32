CREATE TABLE [T1] ( 
[ID] int  IDENTITY (1,1)  NOT NULL  ,
[Nazev] varchar  (50)  collate database_default  NOT NULL  ,
[Dvakrat] as ([ID]*(2)) )
GO
CREATE TABLE [#R_t1] ( 
[ID] int  IDENTITY (1,1)  NOT NULL  ,
[Nazev] varchar  (50)  collate database_default  NOT NULL CONSTRAINT [DF_T1_Nazev] default ('') ,
[Dvakrat] as ([ID]*(2)) )
GO
