a /*
GO
/* */
*/
GO 2 -- dvakrat
select 'it''s

GO
'
GO
[b
GO
]]]
go--
"q
GO
"
GO;
GO 0
