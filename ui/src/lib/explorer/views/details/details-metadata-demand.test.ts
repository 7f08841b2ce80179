// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { FileEntry } from '../../file-entry';
import { entry } from '../../view-model/test-entries';
import { DetailsMetadataDemand, semanticMetadataFiles } from './details-metadata-demand';

function recorder() {
	const log: string[] = [];
	return {
		log,
		target: {
			request: async (owner: string, f: FileEntry) => void log.push(`+${owner.slice(8)} ${f.name}`),
			release: (owner: string, f: FileEntry) => void log.push(`-${owner.slice(8)} ${f.name}`)
		}
	};
}

const files = ['a', 'b', 'c', 'd'].map((n) => entry(n));

describe('details metadata demand', () => {
	it('moves a row from overscan to visible without a release in between', () => {
		const { log, target } = recorder();
		const demand = new DetailsMetadataDemand(target);
		demand.setWindow('meta:exif:iso', files.slice(0, 2), files.slice(2, 3));
		expect(log.splice(0)).toEqual(['+visible a', '+visible b', '+overscan c']);
		demand.setWindow('meta:exif:iso', files.slice(1, 3), files.slice(3));
		expect(log.splice(0)).toEqual(['+visible b', '+visible c', '+overscan d', '-visible a', '-overscan c']);
	});

	it('does nothing for an unchanged window and releases a file whose content changed', () => {
		const { log, target } = recorder();
		const demand = new DetailsMetadataDemand(target);
		demand.setWindow('k', files.slice(0, 1), []);
		log.splice(0);
		demand.setWindow('k', [{ ...files[0] }], []);
		expect(log).toEqual([]);
		const changed = { ...files[0], size: files[0].size + 1 };
		demand.setWindow('k', [changed], []);
		expect(log.splice(0)).toEqual(['+visible a', '-visible a']);
	});

	it('skips folders and "..", and lets everything go without metadata columns or on dispose', () => {
		const { log, target } = recorder();
		const demand = new DetailsMetadataDemand(target);
		demand.setWindow('k', [entry('dir', { is_dir: true, is_file: false }), entry('..', { is_dir: true, is_file: false }), files[0]], [files[1]]);
		expect(log.splice(0)).toEqual(['+visible a', '+overscan b']);
		demand.setWindow('', files, []);
		expect(log.splice(0)).toEqual(['-visible a', '-overscan b']);
		demand.setSemantic(files.slice(0, 2));
		demand.dispose();
		expect(log.splice(0)).toEqual(['+semantic a', '+semantic b', '-semantic a', '-semantic b']);
	});

	it.each([
		{ named: ['name'], calc: false, expected: [] },
		{ named: ['meta:exif:iso'], calc: false, expected: ['a', 'b', 'c'] },
		{ named: ['size'], calc: true, expected: ['a'] }
	])('semantic files for fields $named with calculations $calc', ({ named, calc, expected }) => {
		const listed = files.slice(0, 3);
		expect(semanticMetadataFiles({ listed, sorted: listed.slice(0, 1), namedFields: named, calculatesMetadata: calc }).map((f) => f.name)).toEqual(expected);
	});
});
