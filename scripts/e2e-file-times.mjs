// A node:test reporter for scripts/test-cost: each end-to-end file's time, the sum of its
// top-level tests (a file runs its tests one after another), as "seconds<TAB>file" lines.
export default async function* fileTimes(source) {
	const files = new Map();
	for await (const { type, data } of source) {
		if ((type === 'test:pass' || type === 'test:fail') && data.nesting === 0 && data.file) {
			files.set(data.file, (files.get(data.file) ?? 0) + (data.details?.duration_ms ?? 0));
		}
	}
	for (const [file, ms] of files) yield `${(ms / 1000).toFixed(1)}\t${file}\n`;
}
