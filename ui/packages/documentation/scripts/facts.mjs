// Loads the program's registries (program-facts.ts) in node through Vite's module runner.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { runnerImport } from 'vite';

const here = path.dirname(fileURLToPath(import.meta.url));

/** @typedef {import('./program-facts').ProgramFacts} ProgramFacts */

/** @returns {Promise<{ facts: ProgramFacts, files: string[] }>} the facts, and the source files they were read from */
export async function loadProgramFacts() {
	// The runner's settings are a TypeScript module too (they use the icon-set plug-in's source).
	const settings = await runnerImport(path.join(here, 'facts.vite.config.ts'), { configFile: false, logLevel: 'error' });
	const config = /** @type {{ default: import('vite').InlineConfig }} */ (settings.module).default;
	const { module, dependencies } = await runnerImport(path.join(here, 'program-facts.ts'), { ...config, configFile: false });
	const { collectProgramFacts } = /** @type {typeof import('./program-facts')} */ (module);
	const facts = await collectProgramFacts();
	return { facts, files: dependencies.filter((file) => !file.includes('/node_modules/')) };
}
