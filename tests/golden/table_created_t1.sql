CREATE TABLE [T1] ( 
[Nazev] varchar  (100)  collate database_default  NOT NULL  ,
[Nova] int   NOT NULL  ,
[Volna] int   NULL  ,
[Soucet] as ([A]+[B]) )
GO
