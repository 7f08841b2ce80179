export type JsonEntry = [key: string, value: unknown];

export function jsonEntries(value: unknown): JsonEntry[] {
	if (Array.isArray(value)) return value.map((v, i) => [String(i), v]);
	if (value !== null && typeof value === 'object') return Object.entries(value);
	return [];
}

/** "[n]" for arrays, "{n}" for objects. */
export function jsonSummary(value: unknown): string {
	const n = jsonEntries(value).length;
	return Array.isArray(value) ? `[${n}]` : `{${n}}`;
}

export type JsonScalarKind = 'string' | 'number' | 'boolean' | 'null' | 'undefined' | 'other';

export function jsonScalar(value: unknown): { text: string; kind: JsonScalarKind } {
	if (value === null) return { text: 'null', kind: 'null' };
	if (value === undefined) return { text: 'undefined', kind: 'undefined' };
	if (typeof value === 'string') return { text: JSON.stringify(value), kind: 'string' };
	if (typeof value === 'number') return { text: String(value), kind: 'number' };
	if (typeof value === 'boolean') return { text: String(value), kind: 'boolean' };
	if (Array.isArray(value) && value.length === 0) return { text: '[]', kind: 'other' };
	if (typeof value === 'object' && Object.keys(value).length === 0) return { text: '{}', kind: 'other' };
	try {
		const text = JSON.stringify(value);
		if (text !== undefined) return { text, kind: 'other' };
	} catch {
		// Falls through to the plain text.
	}
	return { text: String(value), kind: 'other' };
}
