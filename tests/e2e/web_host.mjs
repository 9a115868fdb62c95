// Starts a loopback web host binary (the launcher's web build or the bridge's
// echo host), reads the page address it prints first, and tracks its exit.
import { spawn } from 'node:child_process';
import { join, isAbsolute } from 'node:path';
import { createInterface } from 'node:readline';

export const buildDir = process.env.VDH_BUILD_DIR ?? join(import.meta.dirname, '..', '..', 'build');

export function startHost(binary, { env = {}, cwd } = {}) {
  const program = isAbsolute(binary) ? binary : join(buildDir, 'bin', binary);
  const child = spawn(program, [], {
    cwd, env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stderr = '';
  child.stderr.on('data', d => { stderr += d; });
  const exited = new Promise(resolve => child.on('exit', (code, signal) => resolve({ code, signal })));
  const address = new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout });
    lines.once('line', resolve);
    child.once('exit', code => reject(new Error(`${binary} ended (${code}) before printing: ${stderr}`)));
  });
  return {
    child, address, exited,
    stderr: () => stderr,
    stop: async () => {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
      return exited;
    },
  };
}

// Resolves with the exit, or with 'running' when it has not ended within ms.
export function exitWithin(host, ms) {
  return Promise.race([host.exited, new Promise(r => setTimeout(() => r('running'), ms))]);
}
