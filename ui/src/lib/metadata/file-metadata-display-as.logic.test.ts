// @vitest-environment node
import { afterEach, describe, expect, it } from 'vitest';
import { ConfigManager } from '$lib/config/config-manager.svelte';
import { bindFileMetadataDisplayAsDefaults } from './file-metadata-display-as-defaults';
import {
	fileMetadataDisplayAsFieldId,
	lookupFileMetadataDisplayAsDefault,
	normalizeFileMetadataDisplayAsDefaults,
	readFileMetadataDisplayAsDefaults
} from './file-metadata-display-as.logic';

afterEach(() => bindFileMetadataDisplayAsDefaults(null));

describe('display-as field ids', () => {
	it.each([
		[{ columnId: 'created' }, 'created'],
		[{ columnId: 'meta:quorex.metadata.base:createdFormatted' }, 'created'],
		[{ columnId: 'meta:quorex.metadata.base:modified' }, 'modified'],
		[{ columnId: 'meta:quorex.metadata.image:captured' }, 'meta:quorex.metadata.image:captured'],
		[{ columnId: 'meta:other:modifiedFormatted' }, 'meta:other:modified'],
		[{ providerId: 'quorex.metadata.base', fieldKey: 'modifiedFormatted' }, 'modified'],
		[{ providerId: 'p', fieldKey: 'k' }, 'meta:p:k'],
		[{ providerId: '', fieldKey: 'k' }, undefined],
		[{ columnId: 'name' }, undefined],
		[{ columnId: 'meta:p' }, undefined]
	])('%j gives %s', (input, id) => {
		expect(fileMetadataDisplayAsFieldId(input)).toBe(id);
	});

	it('normalises stored defaults: old ids renamed, bad formats and keys dropped, later entries win', () => {
		expect(
			normalizeFileMetadataDisplayAsDefaults({
				'meta:quorex.metadata.base:createdFormatted': 'date-iso',
				modified: 'relative',
				'meta:p:k': 'not-a-format',
				junk: 'date-iso',
				'': 'date-iso',
				'meta:quorex.metadata.base:modified': 'date-short'
			})
		).toEqual({ created: 'date-iso', modified: 'date-short' });
		expect(normalizeFileMetadataDisplayAsDefaults(['date-iso'])).toEqual({});
		expect(normalizeFileMetadataDisplayAsDefaults('x')).toEqual({});
	});

	it('looks a field up by its id and reads the bound preferences', () => {
		const defaults = { 'meta:p:k': 'date-ymd', modified: 'bogus' };
		expect(lookupFileMetadataDisplayAsDefault(defaults, { providerId: 'p', fieldKey: 'k' })).toBe('date-ymd');
		expect(lookupFileMetadataDisplayAsDefault(defaults, { providerId: 'quorex.metadata.base', fieldKey: 'modified' })).toBeUndefined();
		expect(readFileMetadataDisplayAsDefaults()).toEqual({});
		bindFileMetadataDisplayAsDefaults({ get: () => defaults, set: async () => {} });
		expect(readFileMetadataDisplayAsDefaults()).toBe(defaults);
	});

	it('keeps the preferences under field ids through the config manager', async () => {
		const sent: Record<string, any>[] = [];
		const config = new ConfigManager({
			invoke: (async (name: string, args?: Record<string, any>) => {
				if (name === 'get_config_cmd') return { metadata: { display_as_defaults: { 'meta:quorex.metadata.base:createdFormatted': 'date-ymd', x: 'bad' } } };
				sent.push(args!.cfg);
				return null;
			}) as never,
			normalizeDisplayAs: normalizeFileMetadataDisplayAsDefaults
		});
		config.init();
		await config.ready();
		expect(config.fileMetadataDisplayAsDefaults).toEqual({ created: 'date-ymd' });
		await config.setFileMetadataDisplayAs('modified', 'date-iso');
		expect(sent.at(-1)!.metadata.display_as_defaults).toEqual({ created: 'date-ymd', modified: 'date-iso' });
		await config.setFileMetadataDisplayAs('created', null);
		expect(sent.at(-1)!.metadata.display_as_defaults).toEqual({ modified: 'date-iso' });
	});
});
