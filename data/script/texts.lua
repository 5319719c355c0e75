-- The language's texts. Numbers are shown with these grouping and fraction symbols.
texts = texts or {}
texts.CTEXT_DIGIT_GROUPING_SYMBOL = ","
texts.CTEXT_FRACTION_SYMBOL = "."
