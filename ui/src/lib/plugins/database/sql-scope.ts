// Plug-in SQL: the statement scanner and the rewriter that maps a plug-in's logical table names to
// its physical ones, so a statement reaches only the plug-in's declared tables.

export type SqlToken = { kind: 'word' | 'string' | 'symbol'; text: string; start: number };

export function tokenizeSql(sql: string): SqlToken[] {
	if (sql.includes('--') || sql.includes('/*') || sql.includes('*/')) throw new Error('SQL comments are not supported by the plugin database API');
	const tokens: SqlToken[] = [];
	let i = 0;
	while (i < sql.length) {
		const c = sql[i];
		if (/\s/.test(c)) {
			i++;
		} else if (c === ';') {
			throw new Error('Plugin database operations accept one statement');
		} else if (c === '"' || c === '`' || c === '[') {
			throw new Error('Quoted SQL identifiers are not supported');
		} else if (c === "'") {
			let j = i + 1;
			for (;;) {
				if (j >= sql.length) throw new Error('Unterminated SQL string');
				if (sql[j] === "'") {
					if (sql[j + 1] === "'") j += 2;
					else break;
				} else j++;
			}
			tokens.push({ kind: 'string', text: sql.slice(i, j + 1), start: i });
			i = j + 1;
		} else if (/[A-Za-z_]/.test(c)) {
			let j = i + 1;
			while (j < sql.length && /[A-Za-z0-9_]/.test(sql[j])) j++;
			tokens.push({ kind: 'word', text: sql.slice(i, j), start: i });
			i = j;
		} else {
			tokens.push({ kind: 'symbol', text: c, start: i });
			i++;
		}
	}
	return tokens;
}

const FORBIDDEN = /\b(attach|detach|pragma|vacuum|reindex|create|alter|drop)\b/i;
const TABLE_AFTER = new Set(['from', 'join', 'update', 'into']);
const END_EXPECT = new Set(['where', 'group', 'order', 'limit', 'returning', 'set', 'values', 'union', 'except', 'intersect']);

/** Rewrites one plug-in statement: each table position must name a declared table, which becomes its physical name. */
export function rewriteScopedSql(sql: string, tables: ReadonlyMap<string, string>, requiredTable?: string): string {
	if (FORBIDDEN.test(sql)) throw new Error('Schema changes must use structured migration operations');
	const tokens = tokenizeSql(sql);
	if (tokens.some((t) => t.kind === 'word' && t.text.toLowerCase() === 'with')) throw new Error('Common table expressions are not supported');
	let expecting = false;
	let fromList = false;
	const referenced = new Set<string>();
	let out = '';
	let copied = 0;
	for (const token of tokens) {
		if (token.kind === 'word') {
			const lower = token.text.toLowerCase();
			if (expecting) {
				const physical = tables.get(token.text);
				if (physical === undefined) throw new Error(`SQL references undeclared plugin table "${token.text}"`);
				referenced.add(token.text);
				out += sql.slice(copied, token.start) + physical;
				copied = token.start + token.text.length;
				expecting = false;
			} else if (TABLE_AFTER.has(lower)) {
				expecting = true;
				fromList = lower === 'from';
			} else if (END_EXPECT.has(lower)) {
				expecting = false;
				fromList = false;
			}
		} else if (token.kind === 'symbol' && token.text === ',' && fromList) {
			expecting = true;
		}
	}
	out += sql.slice(copied);
	if (requiredTable !== undefined && !referenced.has(requiredTable)) throw new Error(`SQL must reference scoped table "${requiredTable}"`);
	if (referenced.size === 0) throw new Error('SQL must reference at least one declared plugin table');
	return out;
}

const WHERE_WORDS = new Set(['and', 'or', 'not', 'is', 'null', 'like', 'glob', 'in', 'between', 'escape', 'collate', 'nocase', 'binary', 'rtrim', 'true', 'false', 'asc', 'desc']);

/** Checks a `where` fragment: every word is a keyword above, a declared column, or a function name. */
export function checkWhereFragment(where: string, table: string, columns: ReadonlySet<string>): string {
	if (typeof where !== 'string') throw new Error('WHERE clause must be text');
	const tokens = tokenizeSql(where);
	tokens.forEach((token, i) => {
		if (token.kind !== 'word') return;
		if (WHERE_WORDS.has(token.text.toLowerCase()) || columns.has(token.text)) return;
		if (tokens[i + 1]?.kind === 'symbol' && tokens[i + 1].text === '(') return;
		throw new Error(`WHERE clause references undeclared column "${table}.${token.text}"`);
	});
	return where;
}
