/** A prefix followed by `length` random base-36 characters. */
export function randomId(prefix: string, length = 5): string {
	let out = '';
	while (out.length < length) out += Math.random().toString(36).slice(2);
	return prefix + out.slice(0, length);
}
