select 1
GO
  go  

select 2
GO 5
-- GOselect 3GO