// The search benchmarks' tree: a git repository of FILES files in nested folders, with ignore
// files, ignored folders, binaries and TEXT_MB of text, made once under `root` and kept.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, renameSync, writeFileSync } from 'node:fs';
import path from 'node:path';

export function makeSearchTree(root, FILES, TEXT_MB) {
	const done = path.join(root, '.made');
	if (existsSync(done)) return;
	const staging = root + '.staging';
	execFileSync('rm', ['-rf', staging]);
	mkdirSync(staging, { recursive: true });
	execFileSync('git', ['init', '-q', staging]);
	writeFileSync(path.join(staging, '.gitignore'), 'node_modules/\nbuild/\n*.o\n/cache\n');
	const words = ['alpha', 'beta', 'gamma', 'delta', 'omega', 'search', 'folder', 'walker', 'buffer', 'line'];
	const perFile = Math.floor((TEXT_MB * 1024 * 1024) / (FILES * 0.85));
	const lineOf = (i) => `${words[i % 10]} ${words[(i * 7) % 10]} ${words[(i * 3) % 10]} ${i} lorem ipsum dolor sit amet\n`;
	const block = Array.from({ length: 200 }, (_, i) => lineOf(i)).join('');
	const text = (n, needle) => {
		let out = block.repeat(Math.max(1, Math.floor(perFile / block.length)));
		out = out.slice(0, perFile);
		return needle ? out + 'the Needle is here\n' : out;
	};
	let made = 0;
	for (let d = 0; made < FILES; d++) {
		const group = path.join(staging, `group${d % 50}`, `dir${d}`);
		const ignored = d % 40 === 0 ? 'node_modules' : d % 40 === 1 ? 'build' : null;
		const dir = ignored ? path.join(group, ignored) : group;
		mkdirSync(dir, { recursive: true });
		if (d % 25 === 0) writeFileSync(path.join(group, '.gitignore'), '*.tmp\n!keep.tmp\nscratch/\n');
		if (d % 60 === 0) writeFileSync(path.join(group, '.ignore'), '*.bak\n');
		for (let f = 0; f < 20 && made < FILES; f++, made++) {
			const name = f === 19 ? `blob_${made}.bin` : f === 18 ? `obj_${made}.o` : `file_${made}.txt`;
			const content = f === 19 ? Buffer.from([0, 1, 2, 3, ...Buffer.from(text(0, false).slice(0, 2048))]) : text(made, made % 50 === 7);
			writeFileSync(path.join(dir, name), content);
		}
	}
	writeFileSync(path.join(staging, '.made'), '');
	execFileSync('rm', ['-rf', root]);
	renameSync(staging, root);
}
