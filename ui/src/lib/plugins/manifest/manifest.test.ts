// @vitest-environment node
import { afterEach, describe, expect, it } from 'vitest';
import cases from './tests/fixtures/manifest-cases.json';
import {
	definePluginManifest,
	parseManifest,
	permissionSetsDiffer,
	validateIdentityProjections,
	validateManifest,
	validatePluginId,
	type PluginManifest
} from './manifest';
import { compareSemver, validateSemver } from './semver';
import { cachePluginRuntimeFromNative, isPluginCompatible, resetPluginRuntime } from './runtime-versions';

describe('SemVer', () => {
	it('orders pre-releases by identifier and ignores build metadata', () => {
		const order = cases.semverOrder;
		for (let i = 0; i < order.length; i++)
			for (let j = 0; j < order.length; j++) expect(compareSemver(order[i], order[j]), `${order[i]} vs ${order[j]}`).toBe(Math.sign(i - j));
		for (const [a, b] of cases.semverEqual) expect(compareSemver(a, b)).toBe(0);
	});
	it('refuses versions outside the grammar, and compareSemver throws on them', () => {
		for (const v of cases.semverInvalid) expect(validateSemver(v), v).toBe(false);
		for (const v of cases.semverValid) expect(validateSemver(v), v).toBe(true);
		expect(() => compareSemver('1.0.0-1a', '1.0.0')).toThrow('compareSemver requires valid SemVer values');
	});
});

describe('manifest check', () => {
	it('applies the id rule', () => {
		for (const [id, ok] of Object.entries(cases.ids)) expect(validatePluginId(id), id).toBe(ok);
	});
	// The same table drives the core's check, so a verdict here is the core's verdict too.
	it.each(cases.manifests as { name: string; patch?: object; manifest?: unknown; errors: string[] }[])('$name', (c) => {
		const result = validateManifest('manifest' in c ? c.manifest : { ...cases.base, ...c.patch });
		expect(result.errors).toEqual(c.errors);
		expect(result.valid).toBe(c.errors.length === 0);
	});
	it('reports a non-object alone and bad JSON as such', () => {
		expect(validateManifest(null).errors).toEqual(['Manifest must be an object']);
		expect(parseManifest('{').errors).toEqual(['Invalid JSON']);
		expect(parseManifest(JSON.stringify({ ...cases.base, version: 'x' })).manifest).toBeNull();
		expect(() => definePluginManifest({ ...cases.base, id: 'quorex.x' })).toThrow(/^Invalid plugin manifest: /);
	});
	it('compares permission sets as sorted sequences', () => {
		expect(permissionSetsDiffer(undefined, [])).toBe(false);
		expect(permissionSetsDiffer(['clipboard.read', 'filesystem.read'], ['filesystem.read', 'clipboard.read'])).toBe(false);
		expect(permissionSetsDiffer(['filesystem.read'], [])).toBe(true);
	});
	it('names every projected identity field that differs', () => {
		const identity = { id: 'acme.hello', version: '1.0.0', minAppVersion: '0.1.0', pluginApiVersion: '1.0.0' };
		expect(validateIdentityProjections(identity, [{ source: 'releaseTag', id: 'acme.hello', version: '1.0.1' }]).errors).toEqual([
			'releaseTag.version "1.0.1" does not match manifest "1.0.0"'
		]);
	});
});

describe('runtime compatibility', () => {
	afterEach(resetPluginRuntime);
	it('is not compatible before the core answered, and is once it did', async () => {
		const m = cases.base as PluginManifest;
		expect(isPluginCompatible(m)).toBe(false);
		const answers: Record<string, string> = { get_app_version_cmd: '0.4.0', get_supported_plugin_api_version_cmd: '1.0.0' };
		await cachePluginRuntimeFromNative(async <T>(c: string) => answers[c] as T);
		expect(isPluginCompatible(m)).toBe(true);
	});
});
