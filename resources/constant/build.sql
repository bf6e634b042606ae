.bail on
.read schema.sql
.mode tabs
.import --skip 1 lang.tsv lang
.import --skip 1 emoji.tsv emoji
.import --skip 1 SMS_country.tsv SMS_country
.import --skip 1 tb_areas.tsv tb_areas
.import --skip 1 tb_constants.tsv tb_constants
CREATE INDEX lang_ios ON lang (ios);
CREATE INDEX areas_parent ON tb_areas (parent_Id, type);
CREATE INDEX constants_parent ON tb_constants (parent_Id);
