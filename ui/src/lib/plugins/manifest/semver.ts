// SemVer 2.0.0 with numeric-or-lettered pre-release identifiers ("1a" is refused).
const SEMVER =
	/^(0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*)(?:-((?:0|[1-9]\d*|[A-Za-z-][0-9A-Za-z-]*)(?:\.(?:0|[1-9]\d*|[A-Za-z-][0-9A-Za-z-]*))*))?(?:\+([0-9A-Za-z-]+(?:\.[0-9A-Za-z-]+)*))?$/;

interface Parsed {
	core: [bigint, bigint, bigint];
	pre: string[];
}

function parse(version: string): Parsed | null {
	const m = typeof version === 'string' ? SEMVER.exec(version) : null;
	if (!m) return null;
	return { core: [BigInt(m[1]), BigInt(m[2]), BigInt(m[3])], pre: m[4] ? m[4].split('.') : [] };
}

export function validateSemver(version: unknown): boolean {
	return typeof version === 'string' && SEMVER.test(version);
}

const DIGITS = /^\d+$/;

function compareIdentifiers(a: string, b: string): number {
	const an = DIGITS.test(a);
	const bn = DIGITS.test(b);
	if (an && bn) {
		const x = BigInt(a);
		const y = BigInt(b);
		return x === y ? 0 : x < y ? -1 : 1;
	}
	if (an) return -1;
	if (bn) return 1;
	return a === b ? 0 : a < b ? -1 : 1;
}

export function compareSemver(a: string, b: string): -1 | 0 | 1 {
	const x = parse(a);
	const y = parse(b);
	if (!x || !y) throw new Error('compareSemver requires valid SemVer values');
	for (let i = 0; i < 3; i++) {
		if (x.core[i] !== y.core[i]) return x.core[i] < y.core[i] ? -1 : 1;
	}
	if (x.pre.length === 0 && y.pre.length === 0) return 0;
	if (x.pre.length === 0) return 1;
	if (y.pre.length === 0) return -1;
	for (let i = 0; ; i++) {
		if (i >= x.pre.length && i >= y.pre.length) return 0;
		if (i >= x.pre.length) return -1;
		if (i >= y.pre.length) return 1;
		const c = compareIdentifiers(x.pre[i], y.pre[i]);
		if (c !== 0) return c < 0 ? -1 : 1;
	}
}

export function satisfiesMinVersion(version: string, minimum: string): boolean {
	return compareSemver(version, minimum) >= 0;
}
