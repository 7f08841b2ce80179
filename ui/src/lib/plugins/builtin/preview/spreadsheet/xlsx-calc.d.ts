// The formula calculator ships no types; spreadsheet-recalc.ts says what it uses of it.
declare module 'xlsx-calc' {
	const calc: unknown;
	export default calc;
}
