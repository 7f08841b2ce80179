// The formula language's functions and operators: names and argument bounds equal the core's table.

export type FormulaCatalogCategory = 'logic' | 'text' | 'number' | 'date' | 'list' | 'rich-text';
export type FormulaCatalogType =
	| 'any'
	| 'boolean'
	| 'number'
	| 'text'
	| 'date'
	| 'date-range'
	| 'list'
	| 'same'
	| 'element';

export interface FormulaFunctionParameter {
	name: string;
	type: FormulaCatalogType;
	optional: boolean;
	repeating: boolean;
}

export interface FormulaFunctionDefinition {
	kind: 'function';
	name: string;
	category: FormulaCatalogCategory;
	description: string;
	syntax: string;
	parameters: readonly FormulaFunctionParameter[];
	returnType: FormulaCatalogType;
	examples: readonly string[];
	aliases?: readonly string[];
	minArguments: number;
	maxArguments?: number;
	method: boolean;
	keywords?: readonly string[];
}

export type FormulaOperatorName =
	| 'add'
	| 'subtract'
	| 'multiply'
	| 'divide'
	| 'modulo'
	| 'power'
	| 'comparison'
	| 'and'
	| 'or'
	| 'not'
	| 'conditional';

export interface FormulaOperatorDefinition {
	kind: 'operator';
	name: FormulaOperatorName;
	symbols: readonly string[];
	category: 'arithmetic' | 'comparison' | 'logic' | 'conditional';
	description: string;
	syntax: string;
	examples: readonly string[];
}

export type FormulaCatalogEntry = FormulaFunctionDefinition | FormulaOperatorDefinition;

export interface FormulaFunctionInput {
	name: string;
	category: FormulaCatalogCategory;
	description: string;
	parameters?: readonly FormulaFunctionParameter[];
	returnType: FormulaCatalogType;
	examples: readonly string[];
	aliases?: readonly string[];
	minArguments?: number;
	maxArguments?: number;
	method?: boolean;
	keywords?: readonly string[];
	syntax?: string;
}

/** Builds an entry: the bounds and the syntax line follow from the parameters unless stated. */
export function formulaFunction(input: FormulaFunctionInput): FormulaFunctionDefinition {
	const parameters = input.parameters ?? [];
	const repeats = parameters.some((p) => p.repeating);
	const required = parameters.filter((p) => !p.optional && !p.repeating).length;
	const syntax =
		input.syntax ??
		`${input.name}(${parameters.map((p) => (p.repeating ? '...' : p.optional ? `${p.name}?` : p.name)).join(', ')})`;
	const entry: FormulaFunctionDefinition = {
		kind: 'function',
		name: input.name,
		category: input.category,
		description: input.description,
		syntax,
		parameters,
		returnType: input.returnType,
		examples: input.examples,
		minArguments: input.minArguments ?? required,
		method: input.method ?? true
	};
	const max = input.maxArguments ?? (repeats ? undefined : parameters.length);
	if (max !== undefined) entry.maxArguments = max;
	if (input.aliases) entry.aliases = input.aliases;
	if (input.keywords) entry.keywords = input.keywords;
	return entry;
}

const param = (name: string, type: FormulaCatalogType): FormulaFunctionParameter => ({
	name,
	type,
	optional: false,
	repeating: false
});
const optional = (name: string, type: FormulaCatalogType): FormulaFunctionParameter => ({
	name,
	type,
	optional: true,
	repeating: false
});
const repeating = (name: string, type: FormulaCatalogType): FormulaFunctionParameter => ({
	name,
	type,
	optional: false,
	repeating: true
});

const num = [param('number', 'number')];
const oneDate = [param('date', 'date')];
const textIn = [param('text', 'text')];
const listIn = [param('list', 'list')];
const callback = (name: string, type: FormulaCatalogType) => [param('list', 'list'), param(name, type)];
const listKeywords = ['current', 'index'];

const datePart = (name: string, label: string) =>
	formulaFunction({
		name,
		category: 'date',
		description: `Returns the ${label} from a date.`,
		parameters: oneDate,
		returnType: 'number',
		examples: [`${name}(now())`]
	});

export const FORMULA_FUNCTIONS: readonly FormulaFunctionDefinition[] = Object.freeze([
	formulaFunction({
		name: 'if',
		category: 'logic',
		description: 'Returns one value when a condition is true and another when it is false.',
		parameters: [param('condition', 'boolean'), param('whenTrue', 'any'), param('whenFalse', 'any')],
		returnType: 'same',
		examples: ['if(prop("Price") > 100, "Expensive", "Cheap")', 'if(empty(prop("Title")), "Untitled", prop("Title"))'],
		method: false
	}),
	formulaFunction({
		name: 'ifs',
		category: 'logic',
		description: 'Tests condition/value pairs in order, with a final fallback value.',
		parameters: [param('condition', 'boolean'), param('value', 'any'), repeating('more', 'any')],
		returnType: 'same',
		examples: ['ifs(prop("Price") > 100, "High", prop("Price") > 10, "Medium", "Low")'],
		minArguments: 3,
		method: false,
		syntax: 'ifs(condition, value, ..., fallback)'
	}),
	formulaFunction({
		name: 'empty',
		category: 'logic',
		description: 'Reports whether a value is blank: null, empty text or an empty list.',
		parameters: [param('value', 'any')],
		returnType: 'boolean',
		examples: ['empty(prop("Title"))', 'prop("Tags").empty()'],
		keywords: ['blank', 'missing', 'null']
	}),
	formulaFunction({
		name: 'let',
		category: 'logic',
		description: 'Binds a name for use in a final expression.',
		parameters: [param('name', 'any'), param('value', 'any'), param('expression', 'any')],
		returnType: 'same',
		examples: ['let(total, prop("Price") * 2, total + 1)'],
		method: false
	}),
	formulaFunction({
		name: 'lets',
		category: 'logic',
		description: 'Binds multiple name/value pairs for use in a final expression.',
		parameters: [param('name', 'any'), param('value', 'any'), repeating('more', 'any')],
		returnType: 'same',
		examples: ['lets(a, 2, b, a * 3, a + b)'],
		minArguments: 3,
		method: false,
		syntax: 'lets(name, value, ..., expression)'
	}),
	formulaFunction({
		name: 'format',
		category: 'text',
		description: 'Converts any value to its text form.',
		parameters: [param('value', 'any')],
		returnType: 'text',
		examples: ['format(prop("Price"))', 'format(true)'],
		keywords: ['string', 'text']
	}),
	formulaFunction({
		name: 'formatNumber',
		category: 'number',
		description: 'Writes a number as text with an optional count of decimals.',
		parameters: [param('number', 'number'), optional('decimals', 'number')],
		returnType: 'text',
		examples: ['formatNumber(prop("Price"), 2)', 'formatNumber(1234.5)'],
		keywords: ['decimal', 'precision', 'text']
	}),
	formulaFunction({
		name: 'length',
		category: 'text',
		description: 'Returns the number of characters or list items.',
		parameters: [param('value', 'any')],
		returnType: 'number',
		examples: ['length(prop("Title"))', 'prop("Tags").length()'],
		aliases: ['count'],
		keywords: ['size']
	}),
	formulaFunction({
		name: 'lower',
		category: 'text',
		description: 'Converts text to lower case.',
		parameters: textIn,
		returnType: 'text',
		examples: ['lower("Hello")', 'prop("Title").lower()'],
		aliases: ['lowercase']
	}),
	formulaFunction({
		name: 'upper',
		category: 'text',
		description: 'Converts text to upper case.',
		parameters: textIn,
		returnType: 'text',
		examples: ['upper("Hello")'],
		aliases: ['uppercase']
	}),
	formulaFunction({
		name: 'trim',
		category: 'text',
		description: 'Removes white space from both ends of text.',
		parameters: textIn,
		returnType: 'text',
		examples: ['trim("  padded  ")']
	}),
	formulaFunction({
		name: 'replace',
		category: 'text',
		description: 'Replaces the first matching text or regular-expression match.',
		parameters: [param('text', 'text'), param('pattern', 'text'), param('replacement', 'text')],
		returnType: 'text',
		examples: ['replace("a-b-c", "-", "+")']
	}),
	formulaFunction({
		name: 'replaceAll',
		category: 'text',
		description: 'Replaces every matching text or regular-expression match.',
		parameters: [param('text', 'text'), param('pattern', 'text'), param('replacement', 'text')],
		returnType: 'text',
		examples: ['replaceAll("a-b-c", "-", "+")', 'replaceAll(prop("Title"), "[0-9]+", "#")']
	}),
	formulaFunction({
		name: 'contains',
		category: 'text',
		description: 'Reports whether text or a list contains a value.',
		parameters: [param('value', 'any'), param('search', 'any')],
		returnType: 'boolean',
		examples: ['contains(prop("Title"), "draft")', 'prop("Tags").contains("urgent")'],
		aliases: ['includes']
	}),
	formulaFunction({
		name: 'startsWith',
		category: 'text',
		description: 'Reports whether text begins with a prefix.',
		parameters: [param('text', 'text'), param('prefix', 'text')],
		returnType: 'boolean',
		examples: ['startsWith(prop("Title"), "Re:")']
	}),
	formulaFunction({
		name: 'endsWith',
		category: 'text',
		description: 'Reports whether text ends with a suffix.',
		parameters: [param('text', 'text'), param('suffix', 'text')],
		returnType: 'boolean',
		examples: ['endsWith("report.pdf", ".pdf")']
	}),
	formulaFunction({
		name: 'repeat',
		category: 'text',
		description: 'Repeats text a number of times.',
		parameters: [param('text', 'text'), param('count', 'number')],
		returnType: 'text',
		examples: ['repeat("*", 3)']
	}),
	formulaFunction({
		name: 'substring',
		category: 'text',
		description: 'Returns text between zero-based character offsets.',
		parameters: [param('text', 'text'), param('start', 'number'), optional('end', 'number')],
		returnType: 'text',
		examples: ['substring("Hello", 1, 3)', 'substring(prop("Title"), 2)'],
		aliases: ['sliceText']
	}),
	formulaFunction({
		name: 'split',
		category: 'text',
		description: 'Splits text into a list at each separator.',
		parameters: [param('text', 'text'), param('separator', 'text')],
		returnType: 'list',
		examples: ['split("a,b,c", ",")']
	}),
	formulaFunction({
		name: 'test',
		category: 'text',
		description: 'Reports whether text matches a regular expression.',
		parameters: [param('text', 'text'), param('pattern', 'text')],
		returnType: 'boolean',
		examples: ['test(prop("Title"), "^[A-Z]")'],
		keywords: ['regex', 'regular expression']
	}),
	formulaFunction({
		name: 'match',
		category: 'text',
		description: 'Returns every match of a regular expression in text.',
		parameters: [param('text', 'text'), param('pattern', 'text')],
		returnType: 'list',
		examples: ['match("a1b22c333", "[0-9]+")'],
		keywords: ['regex', 'regular expression']
	}),
	formulaFunction({
		name: 'abs',
		category: 'number',
		description: 'Returns the absolute value of a number.',
		parameters: num,
		returnType: 'number',
		examples: ['abs(-5)']
	}),
	formulaFunction({
		name: 'ceil',
		category: 'number',
		description: 'Rounds a number up to the next integer.',
		parameters: num,
		returnType: 'number',
		examples: ['ceil(4.2)']
	}),
	formulaFunction({
		name: 'floor',
		category: 'number',
		description: 'Rounds a number down to the previous integer.',
		parameters: num,
		returnType: 'number',
		examples: ['floor(4.8)']
	}),
	formulaFunction({
		name: 'round',
		category: 'number',
		description: 'Rounds a number to the nearest integer or to a count of places.',
		parameters: [param('number', 'number'), optional('places', 'number')],
		returnType: 'number',
		examples: ['round(4.5)', 'round(prop("Price"), 2)']
	}),
	formulaFunction({
		name: 'sqrt',
		category: 'number',
		description: 'Returns the square root of a number.',
		parameters: num,
		returnType: 'number',
		examples: ['sqrt(16)']
	}),
	formulaFunction({
		name: 'cbrt',
		category: 'number',
		description: 'Returns the cube root of a number.',
		parameters: num,
		returnType: 'number',
		examples: ['cbrt(27)']
	}),
	formulaFunction({
		name: 'exp',
		category: 'number',
		description: 'Returns e raised to a power.',
		parameters: num,
		returnType: 'number',
		examples: ['exp(1)']
	}),
	formulaFunction({
		name: 'ln',
		category: 'number',
		description: 'Returns the natural logarithm of a number.',
		parameters: num,
		returnType: 'number',
		examples: ['ln(e())']
	}),
	formulaFunction({
		name: 'log10',
		category: 'number',
		description: 'Returns the base-10 logarithm of a number.',
		parameters: num,
		returnType: 'number',
		examples: ['log10(1000)']
	}),
	formulaFunction({
		name: 'log2',
		category: 'number',
		description: 'Returns the base-2 logarithm of a number.',
		parameters: num,
		returnType: 'number',
		examples: ['log2(8)']
	}),
	formulaFunction({
		name: 'sign',
		category: 'number',
		description: 'Returns -1, 0 or 1 by the sign of a number.',
		parameters: num,
		returnType: 'number',
		examples: ['sign(-3)']
	}),
	formulaFunction({
		name: 'min',
		category: 'number',
		description: 'Returns the smallest of its numbers.',
		parameters: [param('number', 'number'), repeating('more', 'number')],
		returnType: 'number',
		examples: ['min(3, 1, 2)', 'min(prop("Price"), 50)'],
		method: false
	}),
	formulaFunction({
		name: 'max',
		category: 'number',
		description: 'Returns the largest of its numbers.',
		parameters: [param('number', 'number'), repeating('more', 'number')],
		returnType: 'number',
		examples: ['max(3, 1, 2)'],
		method: false
	}),
	formulaFunction({
		name: 'sum',
		category: 'number',
		description: 'Adds numeric arguments, flattening numeric list arguments one level.',
		parameters: [param('numberOrList', 'any'), repeating('more', 'any')],
		returnType: 'number',
		examples: ['sum(1, 2, 3)', 'sum([1, 2], 3)'],
		keywords: ['total', 'list']
	}),
	formulaFunction({
		name: 'mean',
		category: 'number',
		description: 'Returns the arithmetic mean, flattening numeric lists one level.',
		parameters: [param('numberOrList', 'any'), repeating('more', 'any')],
		returnType: 'number',
		examples: ['mean(1, 2, 3)', 'mean([2, 4])'],
		keywords: ['average', 'list']
	}),
	formulaFunction({
		name: 'median',
		category: 'number',
		description: 'Returns the median, flattening numeric lists one level.',
		parameters: [param('numberOrList', 'any'), repeating('more', 'any')],
		returnType: 'number',
		examples: ['median(3, 1, 2)'],
		keywords: ['middle', 'list']
	}),
	formulaFunction({
		name: 'pi',
		category: 'number',
		description: 'Returns the constant pi.',
		returnType: 'number',
		examples: ['pi()', 'pi() * 2'],
		method: false
	}),
	formulaFunction({
		name: 'e',
		category: 'number',
		description: "Returns Euler's number.",
		returnType: 'number',
		examples: ['e()'],
		method: false
	}),
	formulaFunction({
		name: 'toNumber',
		category: 'number',
		description: 'Converts numeric text, booleans, dates, or numbers to a number.',
		parameters: [param('value', 'any')],
		returnType: 'number',
		examples: ['toNumber("42")', 'toNumber(true)'],
		keywords: ['parse', 'convert', 'timestamp']
	}),
	formulaFunction({
		name: 'now',
		category: 'date',
		description: 'Returns the current date and time.',
		returnType: 'date',
		examples: ['now()'],
		method: false
	}),
	formulaFunction({
		name: 'today',
		category: 'date',
		description: "Returns today's date without a time.",
		returnType: 'date',
		examples: ['today()'],
		method: false
	}),
	formulaFunction({
		name: 'parseDate',
		category: 'date',
		description: 'Parses an ISO-8601 date.',
		parameters: textIn,
		returnType: 'date',
		examples: ['parseDate("2024-03-15")'],
		method: false
	}),
	formulaFunction({
		name: 'dateAdd',
		category: 'date',
		description: 'Adds an amount of a unit to a date.',
		parameters: [param('date', 'date'), param('amount', 'number'), param('unit', 'text')],
		returnType: 'date',
		examples: ['dateAdd(now(), 7, "days")', 'prop("Due").dateAdd(1, "months")']
	}),
	formulaFunction({
		name: 'dateSubtract',
		category: 'date',
		description: 'Subtracts an amount of a unit from a date.',
		parameters: [param('date', 'date'), param('amount', 'number'), param('unit', 'text')],
		returnType: 'date',
		examples: ['dateSubtract(now(), 1, "weeks")']
	}),
	formulaFunction({
		name: 'dateBetween',
		category: 'date',
		description: 'Returns the whole units from the second date to the first.',
		parameters: [param('date', 'date'), param('other', 'date'), param('unit', 'text')],
		returnType: 'number',
		examples: ['dateBetween(prop("Due"), now(), "days")']
	}),
	formulaFunction({
		name: 'dateRange',
		category: 'date',
		description: 'Creates a range from a start and an end.',
		parameters: [param('start', 'date'), param('end', 'date')],
		returnType: 'date-range',
		examples: ['dateRange(now(), dateAdd(now(), 3, "days"))'],
		method: false
	}),
	formulaFunction({
		name: 'dateStart',
		category: 'date',
		description: 'Returns the start of a range.',
		parameters: [param('date', 'date-range')],
		returnType: 'date',
		examples: ['dateStart(dateRange(now(), now()))']
	}),
	formulaFunction({
		name: 'dateEnd',
		category: 'date',
		description: 'Returns the end of a range, or the date itself.',
		parameters: [param('date', 'date-range')],
		returnType: 'date',
		examples: ['dateEnd(dateRange(now(), now()))']
	}),
	formulaFunction({
		name: 'formatDate',
		category: 'date',
		description: 'Formats a date with a token pattern.',
		parameters: [param('date', 'date'), param('pattern', 'text')],
		returnType: 'text',
		examples: ['formatDate(now(), "YYYY-MM-DD")', 'prop("Due").formatDate("MMMM D")']
	}),
	formulaFunction({
		name: 'timestamp',
		category: 'date',
		description: 'Returns a date as Unix milliseconds.',
		parameters: oneDate,
		returnType: 'number',
		examples: ['timestamp(now())']
	}),
	formulaFunction({
		name: 'fromTimestamp',
		category: 'date',
		description: 'Creates a date from Unix milliseconds.',
		parameters: [param('milliseconds', 'number')],
		returnType: 'date',
		examples: ['fromTimestamp(0)'],
		method: false
	}),
	datePart('minute', 'minute'),
	datePart('hour', 'hour'),
	datePart('day', 'weekday'),
	datePart('week', 'week number'),
	datePart('month', 'month number'),
	datePart('year', 'year'),
	formulaFunction({
		name: 'range',
		category: 'list',
		description: 'Creates an end-exclusive number sequence with an optional non-zero step.',
		parameters: [param('start', 'number'), param('end', 'number'), optional('step', 'number')],
		returnType: 'list',
		examples: ['range(0, 5)', 'range(10, 0, -2)'],
		method: false,
		keywords: ['sequence', 'numbers']
	}),
	formulaFunction({
		name: 'first',
		category: 'list',
		description: 'Returns the first item of a list.',
		parameters: listIn,
		returnType: 'element',
		examples: ['first(prop("Tags"))', '[3, 4].first()']
	}),
	formulaFunction({
		name: 'last',
		category: 'list',
		description: 'Returns the last item of a list.',
		parameters: listIn,
		returnType: 'element',
		examples: ['last([1, 2, 3])']
	}),
	formulaFunction({
		name: 'at',
		category: 'list',
		description: 'Returns a list item by zero-based index.',
		parameters: [param('list', 'list'), param('index', 'number')],
		returnType: 'element',
		examples: ['at([10, 20, 30], 1)', 'prop("Tags").at(0)']
	}),
	formulaFunction({
		name: 'slice',
		category: 'list',
		description: 'Returns the items between zero-based offsets.',
		parameters: [param('list', 'list'), param('start', 'number'), optional('end', 'number')],
		returnType: 'list',
		examples: ['slice([1, 2, 3, 4], 1, 3)']
	}),
	formulaFunction({
		name: 'concat',
		category: 'list',
		description: 'Joins lists into one list.',
		parameters: [param('list', 'list'), repeating('more', 'list')],
		returnType: 'list',
		examples: ['concat([1, 2], [3])']
	}),
	formulaFunction({
		name: 'unique',
		category: 'list',
		description: 'Removes repeated items, keeping the first of each.',
		parameters: listIn,
		returnType: 'list',
		examples: ['unique([1, 1, 2])']
	}),
	formulaFunction({
		name: 'reverse',
		category: 'list',
		description: 'Returns the items in reverse order.',
		parameters: listIn,
		returnType: 'list',
		examples: ['reverse([1, 2, 3])']
	}),
	formulaFunction({
		name: 'sort',
		category: 'list',
		description: 'Sorts the items in ascending order.',
		parameters: listIn,
		returnType: 'list',
		examples: ['sort([3, 1, 2])', 'prop("Tags").sort()']
	}),
	formulaFunction({
		name: 'join',
		category: 'list',
		description: 'Joins the items as text with a separator.',
		parameters: [param('list', 'list'), param('separator', 'text')],
		returnType: 'text',
		examples: ['join(prop("Tags"), ", ")']
	}),
	formulaFunction({
		name: 'map',
		category: 'list',
		description: 'Transforms each list item. Use current and index in the expression.',
		parameters: callback('expression', 'any'),
		returnType: 'list',
		examples: ['map([1, 2, 3], current * 2)', 'prop("Tags").map(upper(current))'],
		keywords: [...listKeywords, 'transform']
	}),
	formulaFunction({
		name: 'filter',
		category: 'list',
		description: 'Keeps list items whose expression is true.',
		parameters: callback('condition', 'boolean'),
		returnType: 'list',
		examples: ['filter([1, 2, 3, 4], current % 2 == 0)'],
		keywords: listKeywords
	}),
	formulaFunction({
		name: 'find',
		category: 'list',
		description: 'Returns the first item whose condition is true.',
		parameters: callback('condition', 'boolean'),
		returnType: 'element',
		examples: ['find([1, 5, 10], current > 3)'],
		keywords: listKeywords
	}),
	formulaFunction({
		name: 'findIndex',
		category: 'list',
		description: 'Returns the index of the first item whose condition is true.',
		parameters: callback('condition', 'boolean'),
		returnType: 'number',
		examples: ['findIndex([1, 5, 10], current > 3)'],
		keywords: listKeywords
	}),
	formulaFunction({
		name: 'some',
		category: 'list',
		description: 'Reports whether any item meets the condition.',
		parameters: callback('condition', 'boolean'),
		returnType: 'boolean',
		examples: ['some(prop("Tags"), current == "urgent")'],
		keywords: [...listKeywords, 'any']
	}),
	formulaFunction({
		name: 'every',
		category: 'list',
		description: 'Reports whether all items meet the condition.',
		parameters: callback('condition', 'boolean'),
		returnType: 'boolean',
		examples: ['every([2, 4], current % 2 == 0)'],
		keywords: [...listKeywords, 'all']
	}),
	formulaFunction({
		name: 'flat',
		category: 'list',
		description: 'Flattens one level of nested lists.',
		parameters: listIn,
		returnType: 'list',
		examples: ['flat([[1, 2], [3]])'],
		keywords: ['flatten']
	}),
	formulaFunction({
		name: 'link',
		category: 'rich-text',
		description: 'Creates linked rich text.',
		parameters: [param('text', 'text'), param('url', 'text')],
		returnType: 'text',
		examples: ['link("Homepage", "https://example.com")'],
		keywords: ['url', 'href']
	}),
	formulaFunction({
		name: 'style',
		category: 'rich-text',
		description: 'Applies rich-text styles and colors.',
		parameters: [param('text', 'text'), param('style', 'text'), repeating('more', 'text')],
		returnType: 'text',
		examples: ['style("Overdue", "b", "red")', 'style(prop("Title"), "i")'],
		keywords: ['bold', 'color']
	}),
	formulaFunction({
		name: 'unstyle',
		category: 'rich-text',
		description: 'Removes rich-text styles.',
		parameters: textIn,
		returnType: 'text',
		examples: ['unstyle(style("Plain", "b"))'],
		keywords: ['plain text']
	})
]);

const operator = (
	name: FormulaOperatorName,
	symbols: string[],
	category: FormulaOperatorDefinition['category'],
	description: string,
	syntax: string,
	examples: string[]
): FormulaOperatorDefinition => ({ kind: 'operator', name, symbols, category, description, syntax, examples });

export const FORMULA_OPERATORS: readonly FormulaOperatorDefinition[] = Object.freeze([
	operator('add', ['+'], 'arithmetic', 'Adds numbers.', 'left + right', ['2 + 3']),
	operator('subtract', ['-'], 'arithmetic', 'Subtracts numbers.', 'left - right', ['8 - 3']),
	operator('multiply', ['*'], 'arithmetic', 'Multiplies numbers.', 'left * right', ['4 * 5']),
	operator('divide', ['/'], 'arithmetic', 'Divides numbers.', 'left / right', ['10 / 2']),
	operator('modulo', ['%'], 'arithmetic', 'Returns the remainder after division.', 'left % right', ['10 % 3']),
	operator('power', ['^'], 'arithmetic', 'Raises a number to a power.', 'base ^ exponent', ['2 ^ 8']),
	operator('comparison', ['==', '!=', '<', '<=', '>', '>='], 'comparison', 'Compares two values.', 'left == right', [
		'prop("Title") == "Done"'
	]),
	operator('and', ['and', '&&'], 'logic', 'True when both operands are true.', 'left and right', [
		'prop("Price") > 10 and prop("Price") < 100'
	]),
	operator('or', ['or', '||'], 'logic', 'True when either operand is true.', 'left or right', [
		'prop("Tags").contains("urgent") or prop("Price") > 100'
	]),
	operator('not', ['not', '!'], 'logic', 'Inverts a boolean.', 'not value', ['not empty(prop("Title"))']),
	operator('conditional', ['?', ':'], 'conditional', 'Selects one of two values.', 'condition ? whenTrue : whenFalse', [
		'prop("Price") > 100 ? "Expensive" : "Cheap"'
	])
]);

export const FORMULA_CATALOG: readonly FormulaCatalogEntry[] = Object.freeze([...FORMULA_FUNCTIONS, ...FORMULA_OPERATORS]);

const lowered = (text: string) => text.toLocaleLowerCase();

const byLoweredName = new Map<string, FormulaFunctionDefinition>();
for (const f of FORMULA_FUNCTIONS) {
	for (const name of [f.name, ...(f.aliases ?? [])]) {
		const key = lowered(name);
		if (!byLoweredName.has(key)) byLoweredName.set(key, f);
	}
}

/** The first function whose name or alias equals the name, ignoring case and surrounding space. */
export function findFormulaFunction(name: string): FormulaFunctionDefinition | undefined {
	return byLoweredName.get(lowered(name.trim()));
}

const searchTexts = FORMULA_CATALOG.map((entry) => {
	const parts = [entry.name, entry.description, entry.syntax, ...entry.examples, entry.category];
	if (entry.kind === 'function') parts.push(...(entry.aliases ?? []), ...(entry.keywords ?? []));
	else parts.push(...entry.symbols);
	return lowered(parts.join(' '));
});

/** Entries holding every term, best scored first, catalogue order among equals. */
export function searchFormulaCatalog(query: string, limit = 50): FormulaCatalogEntry[] {
	if (limit < 0) return [];
	const terms = lowered(query.trim())
		.split(/\s+/)
		.filter((t) => t.length > 0);
	if (terms.length === 0) return FORMULA_CATALOG.slice(0, limit);
	const scored: { entry: FormulaCatalogEntry; score: number; index: number }[] = [];
	FORMULA_CATALOG.forEach((entry, index) => {
		const text = searchTexts[index];
		const name = lowered(entry.name);
		let score = 0;
		for (const term of terms) {
			if (!text.includes(term)) return;
			score += name === term ? 100 : name.startsWith(term) ? 50 : name.includes(term) ? 20 : 5;
		}
		scored.push({ entry, score, index });
	});
	scored.sort((a, b) => b.score - a.score || a.index - b.index);
	return scored.slice(0, limit).map((s) => s.entry);
}
